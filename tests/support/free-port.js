'use strict';
const net = require('node:net');

/** A TCP port on 127.0.0.1 that was free a moment ago, for a server started by a test or benchmark. */
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

module.exports = { freePort };
