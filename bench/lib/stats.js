'use strict';
// A series of samples of one figure, summarised as median and range.

class Series {
  constructor(label, unit) {
    this.label = label;
    this.unit = unit;
    this.samples = [];
  }

  add(value) {
    this.samples.push(value);
  }

  get median() {
    const sorted = [...this.samples].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  }

  get min() {
    return Math.min(...this.samples);
  }

  get max() {
    return Math.max(...this.samples);
  }
}

module.exports = { Series };
