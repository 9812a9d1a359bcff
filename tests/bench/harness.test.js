'use strict';
// The benchmark harness's own logic: summaries, the goal count of the table, and the process-tree figures.
const test = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const { spawn } = require('node:child_process');
const { Series } = require('../../bench/lib/stats');
const { Table } = require('../../bench/lib/table');
const { atMost, atLeast, below, everyBelow } = require('../../bench/lib/goals');
const { processTree, cpuSeconds, memoryMiB, holdsConnection } = require('../support/process-tree');
const { end } = require('../../bench/lib/launch');

const seriesOf = (label, unit, values) => {
  const series = new Series(label, unit);
  values.forEach((value) => series.add(value));
  return series;
};

test('a series summarises its samples as median, min and max', () => {
  for (const [values, median] of [[[3, 1, 2], 2], [[4, 1, 3, 2], 2.5], [[7], 7]]) {
    const series = seriesOf('x', 'ms', values);
    assert.equal(series.median, median, `median of ${values}`);
    assert.equal(series.min, Math.min(...values));
    assert.equal(series.max, Math.max(...values));
  }
});

test('the table counts the goals met, the ratio against the peer deciding, missing figures counting as not met', () => {
  const table = new Table();
  const corvina = seriesOf('Corvina', 'ms', [90, 100, 110]);
  const peer = seriesOf('Peer', 'ms', [190, 200, 210]);
  table.add({ measure: 'ratio within bound', subject: corvina, peer, goal: atMost(0.6, 'Peer') }); // 0.5×: met
  table.add({ measure: 'ratio short of bound', subject: corvina, peer, goal: atLeast(1.0, 'Peer') }); // not met
  table.add({ measure: 'median below bound', subject: corvina, goal: below(101, 'ms') }); // met
  table.add({ measure: 'one sample above bound', subject: corvina, goal: everyBelow(105, 'ms') }); // not met
  table.add({ measure: 'shown only', subject: corvina, peer });
  table.addMissing({ measure: 'missing', reason: 'not built', goals: [below(1, 'ms')] });
  const lines = table.render().split('\n');
  assert.equal(lines.at(-1), 'goals met: 2 of 5');
  assert.match(lines.find((line) => line.startsWith('ratio within bound')), /0\.50×\s+≤ 0\.6× Peer\s+yes$/);
  assert.match(lines.find((line) => line.startsWith('ratio short of bound')), /NO$/);
  assert.match(lines.find((line) => line.startsWith('shown only')), /100 \(90\.0–110\) ms\s+Peer 200 \(190–210\) ms\s+0\.50×$/);
  assert.match(lines.find((line) => line.startsWith('missing')), /not measured: not built.*NO$/);
});

test('the process tree holds every descendant, its CPU time, memory and connections', async (t) => {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;
  const accepted = new Promise((resolve) => server.once('connection', resolve));
  // A shell whose grandchild holds a connection to the server and whose child burns CPU for a moment.
  const script = `node -e "require('net').connect(${port}, '127.0.0.1'); setInterval(() => {}, 1000)" &
    i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done; wait`;
  const child = spawn('sh', ['-c', script], { detached: true, stdio: 'ignore' });
  t.after(async () => {
    await end(child);
    server.close();
  });
  const socket = await accepted;
  for (let waited = 0; waited < 10000 && cpuSeconds(processTree(child.pid)) < 0.1; waited += 50) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }

  const tree = processTree(child.pid);
  assert.ok(cpuSeconds(tree) >= 0.1, 'the busy loop counts');
  assert.ok(tree.length >= 2, `the shell and its node child: ${tree}`);
  assert.ok(memoryMiB(tree).rss > memoryMiB([child.pid]).rss, 'the child adds its memory');
  assert.ok(memoryMiB(tree).anonymous > 0);
  assert.ok(holdsConnection(tree, socket.remotePort, port), 'the grandchild holds the connection');
  assert.ok(!holdsConnection([child.pid], socket.remotePort, port), 'the shell itself does not');
});
