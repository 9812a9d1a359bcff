'use strict';
// The one table of figures: per measurement, Corvina's median and range, the peer's, their ratio and the goal.

function number(value) {
  const magnitude = Math.abs(value);
  if (magnitude >= 100) return value.toFixed(0);
  if (magnitude >= 10) return value.toFixed(1);
  if (magnitude >= 1) return value.toFixed(2);
  return value.toPrecision(2);
}

function figure(series) {
  if (!series) return '';
  const range = series.samples.length > 1 ? ` (${number(series.min)}–${number(series.max)})` : '';
  return `${number(series.median)}${range} ${series.unit}`.trimEnd();
}

class Table {
  constructor() {
    this.rows = [];
  }

  /**
   * One figure. `peer` is optional; `ratio` defaults to the subject's median over the peer's; `goal` is
   * { text, met(ratio, subject) } or absent for a figure shown for comparison only.
   */
  add({ measure, subject, peer, ratio, goal }) {
    const shownRatio = ratio ?? (peer ? subject.median / peer.median : null);
    this.rows.push({
      measure,
      subject: figure(subject),
      peer: peer ? `${peer.label} ${figure(peer)}` : '',
      ratio: shownRatio === null ? '' : `${number(shownRatio)}×`,
      goal: goal ? goal.text : '',
      met: goal ? (goal.met(shownRatio, subject) ? 'yes' : 'NO') : '',
    });
  }

  /** A measurement that could not be taken; its goals count as not met. */
  addMissing({ measure, reason, goals = [] }) {
    if (goals.length === 0) this.rows.push({ measure, subject: `not measured: ${reason}`, peer: '', ratio: '', goal: '', met: '' });
    for (const goal of goals) {
      this.rows.push({ measure, subject: `not measured: ${reason}`, peer: '', ratio: '', goal: goal.text, met: 'NO' });
    }
  }

  render() {
    const header = { measure: 'Measurement', subject: 'Corvina median (min–max)', peer: 'Peer median (min–max)',
      ratio: 'Ratio', goal: 'Goal', met: 'Met' };
    const columns = Object.keys(header);
    const lines = [header, ...this.rows];
    const widths = columns.map((column) => Math.max(...lines.map((line) => [...line[column]].length)));
    const render = (line) => columns.map((column, i) => line[column].padEnd(widths[i])).join('  ').trimEnd();
    const withGoal = this.rows.filter((row) => row.goal);
    const met = withGoal.filter((row) => row.met === 'yes').length;
    return [render(header), widths.map((w) => '-'.repeat(w)).join('  '), ...this.rows.map(render),
      '', `goals met: ${met} of ${withGoal.length}`].join('\n');
  }
}

module.exports = { Table };
