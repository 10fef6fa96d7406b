# SPDX-License-Identifier: MIT
# Reads the hosted CI's two workflow files with a YAML parser and checks what they do:
# ci.yml runs .ci/run on every push and pull request, release.yml runs
# packaging/release.sh on a version tag and attaches dist/ to the release, both in a
# Debian 12 container, each step after a checkout. With the README, .ci/run and
# packaging/release.sh, also that the README shows how to run the programs of each
# download on the sample in it before it shows a build, that .ci/run runs the README's
# test command as the README writes it, and that the README's first command builds
# every program of the release.
# Prints every fault and exits with 1.
#   python3 workflows_test.py CI_YML RELEASE_YML [README CI_RUN RELEASE_SH]
import re
import sys

import yaml

faults = []


def fault(path, text):
    faults.append(f'{path}: {text}')


def load(path):
    with open(path, encoding='utf-8') as f:
        workflow = yaml.safe_load(f)
    if not isinstance(workflow, dict) or not isinstance(workflow.get('jobs'), dict):
        fault(path, 'not a workflow with jobs')
        return {}, {}
    # YAML 1.1 reads the key "on" as true.
    triggers = workflow.get('on', workflow.get(True))
    if isinstance(triggers, str):
        triggers = {triggers: None}
    elif isinstance(triggers, list):
        triggers = {name: None for name in triggers}
    elif not isinstance(triggers, dict):
        fault(path, 'no triggers')
        triggers = {}
    return workflow, triggers


# The steps of the workflow's jobs that run in Debian 12 and check the commit out before
# anything else of theirs runs, as (job name, steps).
def debian_jobs(path, workflow):
    jobs = []
    for name, job in workflow.get('jobs', {}).items():
        container = job.get('container')
        image = container.get('image') if isinstance(container, dict) else container
        steps = job.get('steps') or []
        if 'runs-on' not in job:
            fault(path, f'job {name} has no runs-on')
        for step in steps:
            if ('run' in step) == ('uses' in step):
                fault(path, f'job {name}: a step has both or neither of run and uses: {step}')
        if image not in ('debian:12', 'debian:bookworm'):
            continue
        checkout = [i for i, step in enumerate(steps) if str(step.get('uses', '')).startswith('actions/checkout@')]
        if not checkout:
            fault(path, f'job {name} checks nothing out')
            continue
        jobs.append((name, steps[checkout[0] + 1:]))
    if not jobs:
        fault(path, 'no job runs in a Debian 12 container')
    return jobs


def runs(steps, command):
    pattern = re.compile(r'(^|[\s;&|])(bash\s+)?' + re.escape(command) + r'\s*($|[;&|])', re.M)
    return [i for i, step in enumerate(steps) if pattern.search(str(step.get('run', '')))]


ci_path, release_path = sys.argv[1:3]


# The README's commands, each the indented line after the paragraph that ends in COLON.
def readme_command(path, lines, colon):
    for i, line in enumerate(lines[:-2]):
        if line.rstrip().endswith(colon) and not lines[i + 1].strip() and lines[i + 2].startswith('    '):
            return lines[i + 2].strip()
    fault(path, f'no command after a paragraph ending in "{colon}"')
    return None


if len(sys.argv) > 3:
    readme_path, run_path, release_sh_path = sys.argv[3:6]
    with open(readme_path, encoding='utf-8') as f:
        readme = f.read().split('\n')
    with open(run_path, encoding='utf-8') as f:
        ci_run = [line.strip() for line in f]
    with open(release_sh_path, encoding='utf-8') as f:
        programs = re.search(r'^programs=\(([^)]*)\)', f.read(), re.M)
    test_command = readme_command(readme_path, readme, 'Build and run every test:')
    if test_command and test_command not in ci_run:
        fault(run_path, f'does not run the README\'s test command as it stands there: {test_command}')
    # Those who downloaded read first how to run what they unpacked on the sample in it,
    # where packaging/release.sh and the Debian package put it.
    opening = '\n'.join(readme[:next((i for i, line in enumerate(readme) if 'cmake -B' in line), len(readme))])
    for command in ('bin/d88cut share/d88cut/sample.d88', 'd88cut.exe sample.d88',
                    'd88cut /usr/share/d88cut/sample.d88'):
        if command not in opening:
            fault(readme_path, f'does not show "{command}" before its first build command')
    first = readme_command(readme_path, readme, 'disks into `out/`:')
    targets = re.search(r'--target ((?:[\w-]+ ?)+)', first or '')
    built = set(targets.group(1).split()) if targets else set()
    for program in (programs.group(1).split() if programs else ['(no programs=(...) line)']) + ['sample-image']:
        if program not in built:
            fault(readme_path, f'the first command does not build {program}: {first}')

ci, triggers = load(ci_path)
for event in ('push', 'pull_request'):
    if event not in triggers:
        fault(ci_path, f'does not run on {event}')
    elif isinstance(triggers[event], dict) and set(triggers[event]) & {
            'branches', 'tags', 'paths', 'branches-ignore', 'paths-ignore'}:
        fault(ci_path, f'runs on some {event} events only: {triggers[event]}')
if not any(runs(steps, '.ci/run') for _, steps in debian_jobs(ci_path, ci)):
    fault(ci_path, 'no job in Debian 12 runs .ci/run')

release, triggers = load(release_path)
push = triggers.get('push')
tags = push.get('tags') if isinstance(push, dict) else None
if not tags or not all(str(tag).startswith('v') for tag in tags):
    fault(release_path, f'does not run on version tags (v...): push is {push}')
made = False
for name, steps in debian_jobs(release_path, release):
    built = runs(steps, 'packaging/release.sh')
    if not built:
        continue
    attached = [step for step in steps[built[0] + 1:]
                if str(step.get('uses', '')).startswith('softprops/action-gh-release@')
                and re.search(r'(^|\s)dist/\*?(\s|$)', str((step.get('with') or {}).get('files', '')))]
    if not attached:
        fault(release_path, f'job {name} builds the release but attaches no dist/ after it')
    made = True
if not made:
    fault(release_path, 'no job in Debian 12 runs packaging/release.sh')
if (release.get('permissions') or {}).get('contents') != 'write' and not any(
        (job.get('permissions') or {}).get('contents') == 'write' for job in release.get('jobs', {}).values()):
    fault(release_path, 'may not write the release (permissions: contents: write)')

for text in faults:
    print(text)
if faults:
    sys.exit(1)
print(f'{ci_path} and {release_path}: as they should be')
