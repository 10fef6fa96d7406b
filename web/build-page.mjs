// SPDX-License-Identifier: MIT
// Writes d88cut.html: the page's template with its style sheet, fflate's browser build,
// the Emscripten module (the wasm already inside it) and the page's script (without its
// lines of comment) inlined, so that the one file needs nothing else. Prints the page's
// size.
//   node build-page.mjs MODULE.js FFLATE_PACKAGE_DIR OUTPUT.html
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [modulePath, fflateDir, outputPath] = process.argv.slice(2);
if (!outputPath) {
  console.error('usage: node build-page.mjs MODULE.js FFLATE_PACKAGE_DIR OUTPUT.html');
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

// The page's script without its lines of comment (its licence line kept): they are
// for its readers, and the page is held to its weight.
const withoutCommentLines = (text) => text.replace(/^[ \t]*\/\/(?! SPDX-).*\n/gm, '');

const fflateVersion = JSON.parse(read(join(fflateDir, 'package.json'))).version;
const scripts = [
  `/* fflate ${fflateVersion}\n${read(join(fflateDir, 'LICENSE')).trim()} */\n` +
    inline('fflate', read(join(fflateDir, 'umd', 'index.js')), 'script'),
  inline(modulePath, read(modulePath), 'script'),
  inline('page.js', withoutCommentLines(read(join(here, 'page.js'))), 'script'),
];

const template = read(join(here, 'page.html'));
const page = template
  .replace('<!-- @style -->', () => `<style>\n${inline('page.css', read(join(here, 'page.css')), 'style')}\n</style>`)
  .replace('<!-- @script -->', () => scripts.map((s) => `<script>\n${s}\n</script>`).join('\n'));
if (page.includes('<!-- @')) {
  console.error('build-page.mjs: a placeholder of page.html was left unfilled');
  process.exit(1);
}
writeFileSync(outputPath, page);

const bytes = Buffer.byteLength(page);
const moduleBytes = Buffer.byteLength(scripts[1]);
console.log(`d88cut.html: ${bytes.toLocaleString('en')} bytes (${(bytes / 1024).toFixed(1)} KiB), ` +
  `of which the WebAssembly module and its loader ${moduleBytes.toLocaleString('en')} bytes`);
