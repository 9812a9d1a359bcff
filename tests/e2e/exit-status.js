'use strict';
/**
 * How the application that WebKitWebDriver starts ends, which the driver does not tell. The driver starts a
 * launcher script in its place; a subshell of the launcher runs the program and writes its exit status to a file.
 *
 * The subshell, not the launcher, waits for the program: once the last window has closed, the driver may kill the
 * process it started (WebKitGTK 2.54's driver does, racing the program's own end), and a killed launcher would
 * leave no status behind. The subshell is a process of its own and outlives it.
 *
 *   const exit = exitStatusRecorder();
 *   const app = await startApp({ launcher: exit.launcher });
 *   exit.programPid(app.appPid());  // the application itself, below the launcher and its subshell
 *   exit.status();                  // '0', or null while the program runs
 */
const fs = require('node:fs');
const path = require('node:path');
const { commandLine, descendants } = require('../support/process-tree');

const quote = (text) => `'${text.replaceAll("'", "'\\''")}'`;

function exitStatusRecorder() {
  let program;
  let statusFile;
  return {
    /** Writes the launcher into `folder` and answers its path, for startApp's `launcher` option. */
    launcher(binary, folder) {
      program = binary;
      statusFile = path.join(folder, 'exit-status');
      const script = path.join(folder, 'run-and-record-status');
      // Something after the subshell, so that the shell forks it instead of running its last command in place.
      fs.writeFileSync(script, `#!/bin/sh\n(${quote(binary)} "$@"; echo $? > ${quote(statusFile)})\nexit 0\n`,
        { mode: 0o755 });
      return script;
    },
    /** The pid of the program below the launcher, or undefined once it has ended. */
    programPid(launcherPid) {
      return descendants(launcherPid).find((pid) => commandLine(pid)?.split('\0')[0] === program);
    },
    /** The program's exit status as text, or null while it runs. */
    status() {
      const text = fs.existsSync(statusFile) ? fs.readFileSync(statusFile, 'utf8') : '';
      return text.endsWith('\n') ? text.trim() : null;
    },
  };
}

module.exports = { exitStatusRecorder };
