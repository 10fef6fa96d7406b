#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Every command that the README shows, read from the README itself and run as it stands
# there, so that a changed command is a tested command. Each indented block of the
# README has a row in BLOCKS below, by its section and its place in it: how it is run,
# or where (the commands that cost too much to repeat here are run by .ci/run or by the
# test that builds the same tree, and that file must hold them), or that it is no
# command (code, a report, a synopsis). A block without a row, or a row without its
# block, is a fault. The words that stand for what the reader has are filled in by
# FILLS, as the reader would fill them.
#   readme_commands.py run SOURCE_DIR BINARY_DIR WORK_DIR    the commands on the sample
#   readme_commands.py build SOURCE_DIR WORK_DIR             the build and install
#                                                            commands in a fresh copy
#   readme_commands.py page SOURCE_DIR WORK_DIR              the page's commands there
#   readme_commands.py release SOURCE_DIR DIST_DIR WORK_DIR  the "Downloaded a release?"
#                                                            commands on the release's
#                                                            own archives
# Prints each command as it runs it and each fault; exits with 1 on any fault.
import gzip
import os
import shutil
import stat
import subprocess
import sys
import tarfile
import zipfile

# The placeholders, and what stands in for them here.
FILLS = {
    'game.d88, image.d88': 'a copy of the sample image, in the folder the command runs in',
    'game.zip, game.lzh, game.d88.gz': 'the sample in a zip (Python\'s zipfile), an LZH (jlha, '
                                       'else a stored LZH) and a gzip file',
    '$EDITOR': 'a script that changes one byte of the file it is given, keeping its size',
    'sudo': 'none as root; as another user the command is not run and is said to be skipped',
    'sudo apt-get install PACKAGE...': 'checked as installed (dpkg -s): the tests fetch nothing',
    '~': 'a home folder of the test\'s own (HOME)',
    'd88cut, d88info, d88put': 'the programs of the build or the release, first in PATH',
    'build/': 'the build folder the tests run from (a link to it)',
    '(try game.d88 in an emulator)': 'no command: not run',
    'cmake --build (no -j)': 'CMAKE_BUILD_PARALLEL_LEVEL=4 unless set, as the machine\'s user sets it',
    'Command Prompt, PowerShell': 'Wine\'s cmd.exe',
}

# (section, index of the block in it, how). How:
#   ('run', FOLDER)          run line by line in a scratch folder (FOLDER: 'scratch', or
#                            'build' for one that holds a link named build to the build,
#                            or 'patch' for the one folder of a translator's edits that
#                            the blocks marked so share)
#   ('build',)               run in a fresh copy of the source tree (mode build)
#   ('page',)                run in a fresh copy of the source tree (mode page)
#   ('release', ARCHIVE)     run in the unpacked release archive (mode release)
#   ('elsewhere', FILE, WHAT) run by FILE, which holds WHAT (each line of the block when
#                            WHAT is None)
#   ('text', WHY)            no command
BLOCKS = {
    ('Downloaded a release?', 0): ('release', 'linux-x86_64.tar.gz'),
    ('Downloaded a release?', 1): ('release', 'windows-x86_64.zip'),
    ('Downloaded a release?', 2): ('release', 'amd64.deb'),
    ('Build it', 0): ('build',),
    ('Build it', 1): ('elsewhere', '.ci/run', None),
    ('Download', 0): ('release', 'dist'),
    ('Download', 1): ('elsewhere', 'packaging/check-reproducible.sh',
                      ['bash packaging/release.sh', 'cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"']),
    ('Usage', 0): ('text', 'the synopsis'),
    ('Usage', 1): ('run', 'scratch'),
    ('Images in archives', 0): ('run', 'scratch'),
    # The same tree as the test command's, which builds it with warnings as errors.
    ('Building and testing', 0): ('elsewhere', '.ci/run', ['cmake -B build', 'cmake --build build']),
    ('Building and testing', 1): ('elsewhere', '.ci/run', None),
    ('d88info: what an image holds', 0): ('run', 'build'),
    ('d88info: what an image holds', 1): ('text', 'a report, as man/d88info.1 describes it'),
    ('d88info: what an image holds', 2): ('run', 'scratch'),
    ("The modder's loop", 0): ('run', 'scratch'),
    ('d88put: the way back', 0): ('text', 'the synopsis'),
    # The translator's commands and then the player's, in one folder that holds the
    # sample cut, CHR1A edited and put into edited.d88, as a translator's would.
    ('d88patch: patches that travel', 0): ('text', 'the synopsis'),
    ('d88patch: patches that travel', 1): ('run', 'patch'),
    ('d88patch: patches that travel', 2): ('run', 'patch'),
    ('In the browser', 0): ('page',),
    ('In the browser', 1): ('page',),
    ('From source', 0): ('build',),
    ('From the Debian package', 0): ('release', 'build-deb'),
    ('For Windows', 0): ('elsewhere', 'tests/windows_test.cmake',
                         ['--toolchain ${SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake',
                          '--target d88cut d88info d88put']),
    ('Use as a library', 0): ('elsewhere', 'tests/consumer_test.cmake', ['find_package\\\\(d88image']),
    ('Use as a library', 1): ('text', 'C++, as tests/consumer/list_disks.cpp runs it'),
    ('Use as a library', 2): ('text', 'C++: the reader with its index'),
    ('Use as a library', 3): ('elsewhere', 'tests/consumer/Makefile', ['$$($(PKG_CONFIG) --cflags --libs d88image)']),
    ('Platforms tested', 0): ('run', 'scratch'),
    ('Platforms tested', 1): ('elsewhere', 'tests/cross_test.cmake',
                              ['--toolchain ${SOURCE_DIR}/cmake/${triplet}.cmake',
                               '--target cross_test_programs']),
}

# Lines of a block that are not commands: the synopses beside the commands.
NOT_COMMANDS = {
    '(try game.d88 in an emulator)',
    'd88put [-f NAME]... d88file newd88file [DiskNo.]',
    'd88put -n [-f NAME]... d88file [DiskNo.]      # check and list, write nothing',
    'd88put --help | -h | --version',
}

faults = []


def fault(text):
    faults.append(text)
    print(f'FAULT: {text}', flush=True)


def readme_blocks(source):
    """The README's indented blocks as {(section, index): [lines]}."""
    with open(os.path.join(source, 'README.md'), encoding='utf-8') as f:
        lines = f.read().split('\n')
    blocks = {}
    section, count, current = '', {}, None
    for i, line in enumerate(lines):
        if line.startswith('#'):
            section = line.lstrip('#').strip()
        if line.startswith('    ') and (current is not None or i == 0 or not lines[i - 1].strip()):
            if current is None:
                key = (section, count.get(section, 0))
                count[section] = key[1] + 1
                current = blocks[key] = []
            current.append(line[4:])
        elif not line.strip() and current is not None:
            current.append('')
        else:
            current = None
    for block in blocks.values():
        while block and not block[-1]:
            block.pop()
    return blocks


def check_table(source, blocks):
    for key in blocks:
        if key not in BLOCKS:
            fault(f'README block {key} is in no row of the table in {__file__}: '
                  f'say how it is run: {blocks[key][0]}')
    for key, how in BLOCKS.items():
        if key not in blocks:
            fault(f'the table\'s row {key} names no README block')
            continue
        if how[0] == 'elsewhere':
            with open(os.path.join(source, how[1]), encoding='utf-8') as f:
                held = f.read()
            for text in how[2] or [line for line in blocks[key] if line]:
                if text not in held:
                    fault(f'{how[1]} does not run the README\'s {text!r} ({key})')


def commands(block):
    return [line for line in block if line.strip() and line not in NOT_COMMANDS]


def sample_copy(sample, folder, names=('game.d88', 'image.d88')):
    for name in names:
        shutil.copyfile(sample, os.path.join(folder, name))


def archives(sample, folder):
    with open(sample, 'rb') as f:
        data = f.read()
    with zipfile.ZipFile(os.path.join(folder, 'game.zip'), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('GAME.D88', data)
    with gzip.open(os.path.join(folder, 'game.d88.gz'), 'wb') as g:
        g.write(data)
    shutil.copyfile(sample, os.path.join(folder, 'GAME.D88'))
    if shutil.which('jlha'):
        subprocess.run(['jlha', '-aq', 'game.lzh', 'GAME.D88'], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL)
    else:
        here = os.path.dirname(os.path.abspath(__file__))
        subprocess.run([sys.executable, os.path.join(here, 'make_archives.py'), 'lzh',
                        os.path.join(folder, 'game.lzh'), '-lh0-', f'GAME.D88={sample}'], check=True)
    os.remove(os.path.join(folder, 'GAME.D88'))


def editor(folder):
    path = os.path.join(folder, 'edit-one-byte')
    with open(path, 'w') as f:
        f.write('#!/bin/sh\n'
                '# Changes the last byte of the file, keeping its size.\n'
                'last=$(tail -c 1 "$1" | od -An -tu1 | tr -d " ")\n'
                'printf "\\\\$(printf %o $(( (last + 1) % 256 )))" |'
                ' dd of="$1" bs=1 seek=$(( $(wc -c <"$1") - 1 )) conv=notrunc status=none\n')
    os.chmod(path, 0o755)
    return path


def apt_installed(line):
    """`sudo apt-get install PACKAGE...`: true when every package is installed."""
    words = line.split('#')[0].split()
    packages = [w for w in words[words.index('install') + 1:] if not w.startswith('-')]
    missing = [p for p in packages if subprocess.run(['dpkg', '-s', p], stdout=subprocess.DEVNULL,
                                                     stderr=subprocess.DEVNULL).returncode != 0]
    if missing:
        print(f'  not installed: {" ".join(missing)}: the README\'s {line!r} has not been run here',
              flush=True)
    return True


def run(line, cwd, env, shell='bash'):
    """Runs one line as the README shows it; `sudo ` is none as root."""
    if line.startswith('sudo '):
        if 'apt-get install' in line and './' not in line:
            return apt_installed(line)
        if os.geteuid() != 0:
            print(f'  skipped, not root: {line}', flush=True)
            return True
        line = line[len('sudo '):]
    print(f'$ {line}', flush=True)
    argv = ['bash', '-o', 'pipefail', '-c', line] if shell == 'bash' else shell + [line]
    done = subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = done.stdout.decode('utf-8', 'replace')
    if done.returncode != 0:
        fault(f'{line!r} in {cwd} ended with status {done.returncode}:\n{output[-4000:]}')
        return False
    return True


def environment(work, path_first=None, **more):
    env = dict(os.environ)
    home = os.path.join(work, 'home')
    os.makedirs(home, exist_ok=True)
    env['HOME'] = home
    env['EDITOR'] = editor(work)
    env['LC_ALL'] = 'C'
    # The builds use the machine's cores, as `-j` would, where the command gives none.
    env.setdefault('CMAKE_BUILD_PARALLEL_LEVEL', '4')
    if path_first:
        env['PATH'] = path_first + os.pathsep + env.get('PATH', '')
    env.update(more)
    return env


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def copy_tree(source, clone):
    """A fresh clone of the working tree: its tracked and new files, nothing ignored
    (no build folder, no node_modules), as `git clone` of it would give."""
    fresh(clone)
    listed = subprocess.run(['git', 'ls-files', '-z', '--cached', '--others', '--exclude-standard'],
                            cwd=source, check=True, stdout=subprocess.PIPE).stdout
    for name in listed.decode('utf-8').split('\0'):
        if not name or not os.path.lexists(os.path.join(source, name)):
            continue
        target = os.path.join(clone, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(source, name), target, follow_symlinks=False)
    return clone


def run_mode(source, binary, work, blocks):
    sample = os.path.join(binary, 'sample.d88')
    env = environment(work, binary)
    for key, how in BLOCKS.items():
        if how[0] != 'run' or key not in blocks:
            continue
        if how[1] == 'patch' and os.path.isdir(os.path.join(work, 'patch')):
            folder = os.path.join(work, 'patch')
        else:
            folder = fresh(os.path.join(work, 'patch' if how[1] == 'patch' else
                                        f'{key[0]}-{key[1]}'.replace(' ', '-').replace(':', '')))
            sample_copy(sample, folder)
            archives(sample, folder)
            if how[1] == 'build':
                os.symlink(binary, os.path.join(folder, 'build'))
            if how[1] == 'patch':
                for line in ('d88cut game.d88', '$EDITOR CHR1A', 'd88put game.d88 edited.d88'):
                    run(line, folder, env)
        for line in commands(blocks[key]):
            if line.startswith('d88info --json') and '| jq' in line and not shutil.which('jq'):
                print(f'  skipped, no jq: {line}', flush=True)
                continue
            if not run(line, folder, env):
                break
    # The modder's loop changed the image twice: the edits must be in it.
    loop = os.path.join(work, "The-modder's-loop-0")
    with open(os.path.join(loop, 'game.d88'), 'rb') as f, open(sample, 'rb') as g:
        if f.read() == g.read():
            fault('the modder\'s loop left game.d88 as the sample was')


def build_mode(source, work, blocks):
    clone = copy_tree(source, os.path.join(work, 'clone'))
    env = environment(work, DESTDIR=os.path.join(work, 'root'))
    for key in (('Build it', 0), ('From source', 0)):
        for line in commands(blocks[key]):
            if not run(line, clone, env):
                return
        # The 31 files of the game, beside the folder's record of the cut.
        cut = [name for name in os.listdir(os.path.join(clone, 'out')) if name != '.d88base']
        if key == ('Build it', 0) and len(cut) != 31:
            fault(f'the README\'s first command cut {len(cut)} files, not 31')
    # The installs: into /usr/local under DESTDIR (as root), and into ~/.local.
    for prefix in ([os.path.join(work, 'root', 'usr', 'local')] if os.geteuid() == 0 else []) + [
            os.path.join(env['DESTDIR'], env['HOME'].lstrip('/'), '.local')]:
        if not os.path.exists(os.path.join(prefix, 'bin', 'd88cut')):
            fault(f'no bin/d88cut installed under {prefix}')


def page_mode(source, work, blocks):
    clone = copy_tree(source, os.path.join(work, 'clone'))
    # The page's npm packages as the machine has them, for the page's test: the build
    # installs them when they are missing, from the network.
    modules = os.path.join(source, 'web', 'node_modules')
    if os.path.isdir(modules):
        shutil.copytree(modules, os.path.join(clone, 'web', 'node_modules'), symlinks=True)
    env = environment(work)
    for key in (('In the browser', 0), ('In the browser', 1)):
        for line in commands(blocks[key]):
            if not run(line, clone, env):
                return
    for page in (os.path.join(clone, 'build-web', 'd88cut.html'),
                 os.path.join(env['HOME'], '.local', 'share', 'd88cut', 'd88cut.html')):
        if not os.path.isfile(page):
            fault(f'no page at {page}')


def release_mode(source, dist, work, blocks):
    files = os.listdir(dist)
    env = environment(work)

    def one(ending):
        found = [f for f in files if f.endswith(ending)]
        if len(found) != 1:
            fault(f'{dist} holds {found} for *{ending}')
            return None
        return os.path.join(dist, found[0])

    tarball = one('-linux-x86_64.tar.gz')
    if tarball:
        folder = fresh(os.path.join(work, 'linux'))
        with tarfile.open(tarball) as t:
            t.extractall(folder)
        top = os.path.join(folder, os.listdir(folder)[0])
        for line in commands(blocks[('Downloaded a release?', 0)]):
            run(line, top, env)
    archive = one('-windows-x86_64.zip')
    wine = shutil.which('wine64') or shutil.which('wine') or (
        '/usr/lib/wine/wine64' if os.path.exists('/usr/lib/wine/wine64') else None)
    if archive and wine:
        folder = fresh(os.path.join(work, 'windows'))
        with zipfile.ZipFile(archive) as z:
            z.extractall(folder)
        top = os.path.join(folder, os.listdir(folder)[0])
        wine_env = dict(env, WINEPREFIX=os.path.join(work, 'wineprefix'), WINEDEBUG='-all', DISPLAY='')
        subprocess.run([wine, 'wineboot.exe', '--init'], env=wine_env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        for line in commands(blocks[('Downloaded a release?', 1)]):
            run(line, top, wine_env, shell=[wine, 'cmd.exe', '/c'])
    elif archive:
        print('  skipped, no Wine: the Windows commands', flush=True)
    for line in commands(blocks[('Download', 0)]):
        run(line, dist, env)
    package = one('_amd64.deb')
    if package and os.geteuid() == 0 and shutil.which('apt-get'):
        # The README's package lines name the package where they put it: the release's
        # folder for the download, build-deb/ for the package built from source.
        folder = fresh(os.path.join(work, 'deb'))
        os.makedirs(os.path.join(folder, 'build-deb'))
        for name in (os.path.basename(package),):
            shutil.copyfile(package, os.path.join(folder, name))
            shutil.copyfile(package, os.path.join(folder, 'build-deb', name))
        release_line = f'sudo apt-get install ./{os.path.basename(package)}'
        installed = run(release_line, folder, env)
        if installed:
            for line in commands(blocks[('Downloaded a release?', 2)]):
                run(line, fresh(os.path.join(work, 'deb-cut')), env)
            for line in commands(blocks[('From the Debian package', 0)]):
                if 'build-deb.sh' in line:
                    # Built by .ci/run before the release.
                    with open(os.path.join(source, '.ci', 'run'), encoding='utf-8') as f:
                        if line not in f.read().split('\n'):
                            fault(f'.ci/run does not run the README\'s {line!r}')
                    continue
                if line.startswith('man ') and not shutil.which('man'):
                    continue
                run(line, folder, dict(env, MANPAGER='cat', PAGER='cat'))
            run('apt-get remove -y -qq d88cut', folder, env)
    elif package:
        print('  skipped, not root: the Debian package\'s commands', flush=True)


def main():
    mode, source = sys.argv[1], os.path.abspath(sys.argv[2])
    blocks = readme_blocks(source)
    check_table(source, blocks)
    if mode == 'run':
        run_mode(source, os.path.abspath(sys.argv[3]), fresh(os.path.abspath(sys.argv[4])), blocks)
    elif mode == 'build':
        build_mode(source, fresh(os.path.abspath(sys.argv[3])), blocks)
    elif mode == 'page':
        page_mode(source, fresh(os.path.abspath(sys.argv[3])), blocks)
    elif mode == 'release':
        release_mode(source, os.path.abspath(sys.argv[3]), fresh(os.path.abspath(sys.argv[4])), blocks)
    else:
        fault(f'no mode {mode}')
    if faults:
        print(f'{len(faults)} fault(s)')
        sys.exit(1)
    print(f'the README\'s commands of mode {mode}: as they should be')


if __name__ == '__main__':
    main()
