'use strict';
/**
 * Holds idle connections to the speech server from a process of its own (a process may hold fewer descriptors
 * than the flood needs): each connection sends half of a request head and waits. Started by the load run with
 * fork(); it opens them oldest first, in small groups, then sends { opened, failed }. On "report" it sends
 * { closed, inversions }: how many the server has closed, and how many of those are younger than one it still
 * holds open (the server is to let the oldest idle ones go first). On "stop" it closes them all and ends.
 *
 * Usage (by the load run): fork(__filename, [port, count]).
 */
const net = require('node:net');

const GROUP = 100;

function connect(port, halfHead) {
  return new Promise((resolve) => {
    // No local address: binding one first makes the system search for a free port per connection, slowly.
    const socket = net.connect({ port, host: '127.0.0.1' });
    const entry = { socket, closed: false };
    socket.on('error', () => {});
    socket.on('close', () => (entry.closed = true));
    socket.once('connect', () => {
      socket.write(halfHead);
      resolve(entry);
    });
    socket.once('error', () => resolve(null));
  });
}

async function hold(port, count) {
  const halfHead = `GET /health HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Half: `;
  const held = [];
  let failed = 0;
  for (let start = 0; start < count; start += GROUP) {
    const group = await Promise.all(
      Array.from({ length: Math.min(GROUP, count - start) }, () => connect(port, halfHead)),
    );
    for (const entry of group) (entry ? held.push(entry) : failed++);
  }
  process.send({ opened: held.length, failed });
  process.on('message', (message) => {
    if (message === 'report') {
      const youngestOpen = held.findLastIndex((entry) => !entry.closed);
      const closed = held.filter((entry) => entry.closed).length;
      // Closed connections younger than the oldest one still open, beyond one group's spread.
      const oldestOpen = held.findIndex((entry) => !entry.closed);
      const inversions =
        oldestOpen < 0 ? 0 : held.slice(oldestOpen + GROUP, youngestOpen + 1).filter((entry) => entry.closed).length;
      process.send({ closed, inversions });
    } else if (message === 'stop') {
      for (const { socket } of held) socket.destroy();
      process.disconnect();
    }
  });
}

const [port, count] = process.argv.slice(2);
hold(Number(port), Number(count));
