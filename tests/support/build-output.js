'use strict';
// Where the tests find the programs of the build under test: CORVINA_BUILD_DIR, as scripts/test sets it,
// else build/dev.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

/** The path of a built program, e.g. builtProgram('shell', 'corvina-ui-automation'); fails clearly when absent. */
function builtProgram(...parts) {
  const buildDir = process.env.CORVINA_BUILD_DIR ?? path.join(__dirname, '..', '..', 'build', 'dev');
  const program = path.join(buildDir, ...parts);
  assert.ok(fs.existsSync(program), `${program} is missing: build it, or set CORVINA_BUILD_DIR to its build folder`);
  return program;
}

module.exports = { builtProgram };
