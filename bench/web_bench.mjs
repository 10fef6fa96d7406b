// SPDX-License-Identifier: MIT
// The page against the native binary, in one run: for each image, ROUNDS rounds, each
// one run of the native d88cut (a whole process, in a scratch directory of its own) and
// one extraction in d88cut.html in headless Chromium. The page is loaded afresh before
// each of its runs, and its time runs from the moment the file input hands the image
// over (its change event) to the moment the image's section is done, every link shown;
// the page's own load (until its load event) is not counted. Prints one Markdown table row per image, then
// where the page's time goes. Checks first that the page hands out the native files.
// With --stalls, for each archive instead: the time from the file handed over until
// every section is done, and the main thread's longest task meanwhile (Chromium's long
// tasks, those over 50 ms), which the worker is there to keep short.
//
//   node web_bench.mjs PAGE.html WEB_PACKAGE_JSON D88CUT ROUNDS IMAGE...
//   node web_bench.mjs PAGE.html WEB_PACKAGE_JSON --stalls ARCHIVE...
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [pagePath, packageJson, d88cut, roundsText, ...images] = process.argv.slice(2);
const rounds = Number(roundsText);
const require = createRequire(resolve(packageJson));
const { chromium } = require('playwright-core');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const scratch = mkdtempSync(join(tmpdir(), 'd88cut-web-bench-'));
function runNative(image) {
  const dir = mkdtempSync(join(scratch, 'run-'));
  const start = process.hrtime.bigint();
  const run = spawnSync(d88cut, [image], { cwd: dir, stdio: 'ignore' });
  const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
  if (run.status !== 0) throw new Error(`d88cut ${image}: exit status ${run.status}`);
  const files = new Map(readdirSync(dir).map((name) => [name, readFileSync(join(dir, name))]));
  rmSync(dir, { recursive: true });
  return { elapsed, files };
}

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true });
const page = await browser.newPage();
const url = pathToFileURL(resolve(pagePath)).href;

if (d88cut === '--stalls') {
  console.log('| archive | bytes | page ms, until every section is done | longest main-thread task ms | long tasks |');
  console.log('|---|---:|---:|---:|---:|');
  for (const archive of [roundsText, ...images]) {
    await page.goto(url);
    const done = page.evaluate(() => new Promise((resolveDone) => {
      let start = 0;
      const tasks = [];
      new PerformanceObserver((list) => tasks.push(...list.getEntries().map((entry) => entry.duration)))
        .observe({ type: 'longtask', buffered: false });
      window.addEventListener('change', () => { start = performance.now(); }, { capture: true, once: true });
      const check = setInterval(() => {
        const sections = [...document.querySelectorAll('section.image')];
        if (start && sections.length > 0 && sections.every((one) => !['queued', 'running'].includes(one.dataset.state))) {
          clearInterval(check);
          const elapsed = performance.now() - start;
          setTimeout(() => resolveDone({ elapsed, longest: Math.max(0, ...tasks), count: tasks.length,
            states: sections.map((one) => one.dataset.state) }), 100);
        }
      }, 20);
    }));
    await page.setInputFiles('#images', archive);
    const { elapsed, longest, count, states } = await done;
    if (!states.includes('done')) throw new Error(`web_bench.mjs: no image of ${archive} was done (${states})`);
    console.log(`| ${basename(archive)} | ${statSync(archive).size.toLocaleString('en')} | ${elapsed.toFixed(0)} | ` +
      `${longest.toFixed(0)} | ${count} |`);
  }
  await browser.close();
  rmSync(scratch, { recursive: true, force: true });
  process.exit(0);
}

async function runPage(image) {
  await page.goto(url);
  // Before the page's own listener: the change event reaches the window first, in the
  // capture phase.
  const done = page.evaluate(() => new Promise((resolveDone) => {
    let start = 0;
    window.addEventListener('change', () => { start = performance.now(); }, { capture: true, once: true });
    new MutationObserver((changes, observer) => {
      const section = document.querySelector('section.image');
      if (section && section.dataset.state === 'done') {
        observer.disconnect();
        const mark = (name) => performance.getEntriesByName(name, 'mark')[0].startTime - start;
        resolveDone({ elapsed: performance.now() - start, ran: mark('d88cut: programs run'),
          shown: mark('d88cut: results shown') });
      }
    }).observe(document.getElementById('results'), { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  }));
  await page.setInputFiles('#images', image);
  return done;
}

// The page's links hold the native files.
for (const image of images) {
  const native = runNative(image).files;
  await runPage(image);
  const shown = await page.evaluate(async () => {
    const files = {};
    for (const link of document.querySelectorAll('table.files a[download]')) {
      files[link.download] = Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer()));
    }
    return files;
  });
  const same = Object.keys(shown).length === native.size &&
    Object.entries(shown).every(([name, bytes]) => native.has(name) && Buffer.compare(Buffer.from(bytes), native.get(name)) === 0);
  if (!same) {
    console.error(`web_bench.mjs: the page does not hand out d88cut's files for ${image}`);
    process.exit(1);
  }
}

console.log(`| image | bytes | native d88cut ms | page ms | page ÷ native | of it: file read, programs run | results shown |`);
console.log(`|---|---:|---:|---:|---:|---:|---:|`);
for (const image of images) {
  runNative(image);  // warm-up of both
  await runPage(image);
  const native = [];
  const web = [];
  const ratios = [];
  for (let i = 0; i < rounds; i++) {
    const n = runNative(image).elapsed;
    const w = await runPage(image);
    native.push(n);
    web.push(w);
    ratios.push(w.elapsed / n);
  }
  console.log(`| ${basename(image)} | ${statSync(image).size.toLocaleString('en')} | ${median(native).toFixed(1)} | ` +
    `${median(web.map((w) => w.elapsed)).toFixed(1)} | ${median(ratios).toFixed(2)} | ` +
    `${median(web.map((w) => w.ran)).toFixed(1)} | ${median(web.map((w) => w.shown - w.ran)).toFixed(1)} |`);
}

// Where the page's time goes, measured inside the page on the largest image: reading
// the file, a fresh module instance, d88info's report and d88cut's run, each in its own
// instance as the page runs them.
const largest = images[images.length - 1];
await page.goto(url);
await page.evaluate(() => {
  const input = Object.assign(document.createElement('input'), { type: 'file', id: 'bench-input' });
  document.body.append(input);
});
await page.setInputFiles('#bench-input', largest);
const parts = [];
for (let i = 0; i < rounds; i++) {
  parts.push(await page.evaluate(async () => {
    // In a worker of the page's own worker source, as the page runs the programs.
    const bench = async (file) => {
      const t = [performance.now()];
      const image = new Uint8Array(await file.arrayBuffer());
      t.push(performance.now());
      const run = async (entry, args, dir) => {
        // wasmBinary: the worker's inflated wasm, as the page hands it to every instance.
        const instance = await createD88Cut({ wasmBinary: await wasmBinary, stdin: () => null, stdout: () => {}, stderr: () => {} });
        t.push(performance.now());
        instance.FS.mkdir('/image');
        instance.FS.writeFile('/image/x.d88', image, { canOwn: true });
        instance.FS.mkdir('/out');
        instance.FS.chdir(dir);
        instance.ccall(entry, 'number', args.map(() => 'string'), args);
        t.push(performance.now());
      };
      await run('WebRunD88Info', ['x.d88'], '/image');
      await run('WebRunD88Cut', ['/image/x.d88', ''], '/out');
      return { read: t[1] - t[0], instance: (t[2] - t[1] + t[4] - t[3]) / 2, info: t[3] - t[2], cut: t[5] - t[4] };
    };
    const source = `${document.getElementById('d88cut-worker').textContent}\n` +
      `self.onmessage = async ({ data }) => self.postMessage(await (${bench})(data));`;
    const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    const result = await new Promise((resolveRun) => {
      worker.onmessage = ({ data }) => resolveRun(data);
      worker.postMessage(document.getElementById('bench-input').files[0]);
    });
    worker.terminate();
    return result;
  }));
}
console.log();
console.log(`In the page, on ${basename(largest)} (medians of ${rounds}): reading the file ` +
  `${median(parts.map((p) => p.read)).toFixed(1)} ms, a fresh module instance ` +
  `${median(parts.map((p) => p.instance)).toFixed(1)} ms, d88info's report ${median(parts.map((p) => p.info)).toFixed(1)} ms, ` +
  `d88cut's run ${median(parts.map((p) => p.cut)).toFixed(1)} ms.`);
await browser.close();
rmSync(scratch, { recursive: true, force: true });
