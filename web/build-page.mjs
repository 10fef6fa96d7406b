// SPDX-License-Identifier: MIT
// Writes d88cut.html: the page's template with its style sheet and its script inlined,
// and the worker's source beside them, so that the one file needs nothing else. The
// worker's source is the Emscripten module (the wasm already inside it) and worker.mjs,
// in a script element that the browser does not run (type text/plain), from whose text
// the page makes its worker. The module's wasm is taken out of the loader, gzipped and
// carried in base64 as the worker's constant wasmGzip, which the worker inflates with the
// browser's own DecompressionStream: a third of the weight of the wasm in base64 as
// Emscripten embeds it. Prints the page's size.
//   node build-page.mjs MODULE.js OUTPUT.html
// The script is the page's modules (SCRIPT_FILES, each an ES module, the order of their
// use) joined into one function's body: their import lines and the word `export` go,
// and so do their comments (the licence line kept once; a comment after code stands
// two spaces or more behind it, as the style has it) and the indentation
// outside template literals, and the empty lines: they are for the modules' readers, and
// the page is held to its weight. The style sheet loses its comments and indentation. Each module's names are then the whole script's, so no two may share one.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const [modulePath, outputPath] = process.argv.slice(2);
if (!outputPath) {
  console.error('usage: node build-page.mjs MODULE.js OUTPUT.html');
  process.exit(1);
}
const here = dirname(fileURLToPath(import.meta.url));
const read = (path) => readFileSync(path, 'utf8');

// Text inside <script> or <style> ends at the first "</script" or "</style", and "<!--"
// changes how the browser scans a script: refuse rather than escape.
function inline(name, text, tag) {
  if (new RegExp(`</${tag}|<!--`, 'i').test(text)) {
    console.error(`build-page.mjs: ${name} holds "</${tag}" or "<!--" and cannot be inlined`);
    process.exit(1);
  }
  return text.trim();
}

const SCRIPT_FILES = ['reading.mjs', 'dom.mjs', 'zip-writer.mjs', 'module.mjs', 'view-image.mjs', 'view-put.mjs',
  'view-summary.mjs', 'view-zip.mjs', 'page.mjs'];

// One module as part of the script. Its imports name only the page's own modules.
function joinable(name, text) {
  const imports = [...text.matchAll(/^import [^;]*? from '([^']+)';\n/gm)].map((match) => match[1]);
  for (const from of imports) {
    if (!SCRIPT_FILES.includes(from.replace(/^\.\//, ''))) {
      console.error(`build-page.mjs: ${name} imports ${from}, which is not one of the page's modules`);
      process.exit(1);
    }
  }
  let inTemplate = false;
  const lines = [];
  for (const line of text.replace(/^import [^;]*? from '[^']+';\n/gm, '').replace(/^export /gm, '')
    .replace(/^[ \t]*\/\/.*\n/gm, '').split('\n')) {
    const kept = inTemplate ? line : line.trimStart().replace(/ {2,}\/\/ .*$/, '');
    if (inTemplate || kept !== '') lines.push(kept);
    if (((line.replace(/\\./g, '').match(/`/g) || []).length % 2) === 1) inTemplate = !inTemplate;
  }
  return lines.join('\n');
}

function pageScript() {
  const body = SCRIPT_FILES.map((name) => joinable(name, read(join(here, name)))).join('\n');
  return `// SPDX-License-Identifier: MIT\n'use strict';\n(() => {\n${body}})();`;
}

// The loader keeps an empty data URI where the wasm stood, so that it never fetches;
// the worker hands it the wasm's bytes (wasmBinary).
const loader = read(modulePath);
const embedded = /(wasmBinaryFile\s*=\s*"data:application\/octet-stream;base64,)([A-Za-z0-9+/=]+)"/.exec(loader);
if (!embedded || loader.indexOf(embedded[0], embedded.index + 1) !== -1) {
  console.error(`build-page.mjs: ${modulePath} holds no single embedded wasm (is it linked with -sSINGLE_FILE?)`);
  process.exit(1);
}
const wasm = Buffer.from(embedded[2], 'base64');
const wasmGzip = gzipSync(wasm, { level: 9 }).toString('base64');
const workerSource = `${inline(modulePath, loader.replace(embedded[0], () => `${embedded[1]}"`), 'script')}\n` +
  `const wasmGzip = '${wasmGzip}';\n` +
  `${inline('worker.mjs', joinable('worker.mjs', read(join(here, 'worker.mjs'))), 'script')}`;
const scripts = [
  `<script type="text/plain" id="d88cut-worker">\n${workerSource}\n</script>`,
  `<script>\n${inline('the page\'s modules', pageScript(), 'script')}\n</script>`,
];

const template = read(join(here, 'page.html'));
const page = template
  .replace('<!-- @style -->', () => `<style>\n${inline('page.css', read(join(here, 'page.css')), 'style')
    .replace(/\/\*[^]*?\*\/\n?/g, '').replace(/^[ \t]+/gm, '')}\n</style>`)
  .replace('<!-- @script -->', () => scripts.join('\n'));
if (page.includes('<!-- @')) {
  console.error('build-page.mjs: a placeholder of page.html was left unfilled');
  process.exit(1);
}
writeFileSync(outputPath, page);

const bytes = Buffer.byteLength(page);
const loaderBytes = Buffer.byteLength(loader) - embedded[2].length;
console.log(`d88cut.html: ${bytes.toLocaleString('en')} bytes (${(bytes / 1024).toFixed(1)} KiB), ` +
  `of which the WebAssembly module ${wasmGzip.length.toLocaleString('en')} bytes (${wasm.length.toLocaleString('en')} ` +
  `inflated) and its loader ${loaderBytes.toLocaleString('en')} bytes`);
