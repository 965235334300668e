// Runs the glTF working group's validator over the files named on the
// command line (all in one process, so a corpus costs one start of Node) and
// prints one line a file: its error count, then its path. Resources a
// .gltf names (buffers, images) are read from beside it.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

async function check(file) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const report = await validator.validateBytes(bytes, {
    uri: path.basename(file),
    maxIssues: 100,
    externalResourceFunction: (uri) =>
      new Promise((resolve, reject) => {
        // Only files beside the model, never a path that climbs out of its folder.
        const name = decodeURIComponent(uri);
        if (name.includes('..') || path.isAbsolute(name)) return reject(new Error('outside the model folder'));
        fs.readFile(path.join(path.dirname(file), name), (err, data) => (err ? reject(err) : resolve(new Uint8Array(data))));
      }),
  });
  const errors = report.issues.numErrors;
  const first = report.issues.messages.filter((m) => m.severity === 0).slice(0, 3)
    .map((m) => `${m.code} ${m.pointer || ''}: ${m.message}`);
  return { errors, first };
}

(async () => {
  let failed = false;
  for (const file of process.argv.slice(2)) {
    try {
      const { errors, first } = await check(file);
      console.log(`${errors} ${file}${first.length ? ' | ' + first.join(' | ') : ''}`);
    } catch (e) {
      failed = true;
      console.log(`-1 ${file} | ${e && e.message ? e.message : e}`);
    }
  }
  process.exit(failed ? 1 : 0);
})();
