'use strict';
/**
 * The application's web process seen from outside, through /proc: the process that runs it, its mount
 * namespace against the application's, and whether a path is there in the file system as it sees it.
 */
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { descendants } = require('../support/process-tree');

const WEB_PROCESS_NAME = 'WebKitWebProces'; // the kernel keeps 15 characters of a command name

function commandName(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return null; // ended
  }
}

function parentOf(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
}

/**
 * The web processes below `appPid` (under bubblewrap's processes when it is sandboxed). Besides the page's
 * own, WebKit may keep a spare one ready (seen with WebKitGTK 2.54), so there can be more than one.
 */
function webProcesses(appPid) {
  return descendants(appPid).filter((pid) => commandName(pid) === WEB_PROCESS_NAME);
}

/** A web process below `appPid`, or undefined. */
function webProcess(appPid) {
  return webProcesses(appPid)[0];
}

const mountNamespace = (pid) => fs.readlinkSync(`/proc/${pid}/ns/mnt`);

/**
 * Whether `file` is there for `pid`. Only "no such file" counts as absent: a view the test may not read
 * fails the test instead of passing it.
 */
function sees(pid, file) {
  try {
    fs.statSync(path.join(`/proc/${pid}/root`, file));
    return true;
  } catch (error) {
    assert.equal(error.code, 'ENOENT', `${file} as process ${pid} sees it: ${error.message}`);
    return false;
  }
}

/**
 * Asserts that the web process `webPid` of the application `appPid` runs under bubblewrap, in a mount
 * namespace of its own, where `privateFile` (which the application sees) is out of sight.
 */
function assertConfined(appPid, webPid, privateFile) {
  assert.equal(commandName(parentOf(webPid)), 'bwrap', 'the web process runs under bubblewrap');
  assert.notEqual(mountNamespace(webPid), mountNamespace(appPid), 'the web process has a mount namespace of its own');
  assert.ok(sees(appPid, privateFile), 'the application sees the file');
  assert.ok(!sees(webPid, privateFile), 'the web process does not see a file in the home folder');
  assert.ok(sees(webPid, '/usr/lib'), 'the web process sees what it needs to run');
}

module.exports = { webProcess, webProcesses, assertConfined };
