// SPDX-License-Identifier: MIT
// d88patch's parts against an independent BPS implementation (npm's bps, the page's
// test dependency): in DIR, each parts/NAME.bps applied to source/NAME must give
// edited/NAME; then, for OP1, a target that copies bytes from elsewhere in the source
// and repeats bytes of its own is built by that implementation into own/OP1.bps, with
// the target in own/OP1, for d88patch to apply. Prints the kinds of step used.
//   node tests/bps_interop.mjs BPS_MODULE DIR NAME...
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [modulePath, dir, ...names] = process.argv.slice(2);
const bps = await import(pathToFileURL(modulePath).href);
// A file's bytes in an array of their own: a Buffer of Node's may be a view into a
// larger pool, which a DataView over its .buffer would read from the pool's start.
const read = (...path) => new Uint8Array(readFileSync(join(dir, ...path)));
const kindName = (type) => Object.keys(bps.ActionType).find((key) => bps.ActionType[key] === type);

for (const name of names) {
    const patch = bps.parse(read('parts', name + '.bps'));
    const target = bps.apply(patch.instructions, read('source', name));
    if (Buffer.compare(Buffer.from(target), Buffer.from(read('edited', name))) !== 0) {
        console.error(`${name}: the part does not give the edited file`);
        process.exit(1);
    }
    console.log(`applied ${name}`);
}

const source = Buffer.from(read('source', 'OP1'));
const target = Buffer.from(read('source', 'OP1'));
source.copy(target, 200, 1000, 1400);  // bytes from elsewhere in the source
target.fill(0x41, 2000, 2300);         // a run that repeats itself
target.write('a translated line', 1600);  // all below byte 2304, where OP2 starts
const instructions = bps.build(new Uint8Array(source), new Uint8Array(target));
const kinds = new Set(instructions.actions.map((action) => kindName(action.type)));
mkdirSync(join(dir, 'own'), { recursive: true });
writeFileSync(join(dir, 'own', 'OP1.bps'), bps.serialize(instructions).buffer);
writeFileSync(join(dir, 'own', 'OP1'), target);
console.log(`built OP1 with ${[...kinds].sort().join(' ')}`);
