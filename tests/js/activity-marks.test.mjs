// The count a title begins with, the words a mark is spoken with, and the
// person's notice choices as the dashboard keeps them in the app state.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { activityOf, activityWords, spokenState, titleCount } from '../../frontend/activity.js';
import {
  doNotDisturb,
  notifiesWhenDone,
  setDoNotDisturb,
  setNotifiesWhenDone,
} from '../../frontend/dashboard/notices-choices.js';

// [name, title, count shown]
const COUNT_CASES = [
  ['a count and a name', '(3) Inbox', '3'],
  ['a count with a plus', '(99+) x', '99+'],
  ['zero shows nothing', '(0) x', null],
  ['zeros only show nothing', '(000) x', null],
  ['leading zeros are dropped', '(007) Agents', '7'],
  ['a space inside the parentheses', '( 3) x', null],
  ['a space before the closing parenthesis', '(3 ) x', null],
  ['no space after the count', '(3)x', null],
  ['the count alone', '(5)', '5'],
  ['a tab after the count', '(5)\tx', '5'],
  ['the largest count shown as it is', '(999) x', '999'],
  ['one more is cut', '(1000) x', '999+'],
  ['a huge number is cut', '(123456789012345678901234567890) x', '999+'],
  ['more digits than any count', '(' + '9'.repeat(33) + ') x', null],
  ['a count not at the start', 'Inbox (3)', null],
  ['no count', 'Inbox', null],
  ['empty title', '', null],
  ['not a title', 42, null],
  ['a plus without digits', '(+) x', null],
  ['a minus', '(-3) x', null],
  ['a decimal point', '(3.5) x', null],
  ['other digits than ASCII', '(\u0663) x', null],
  ['full-width digits', '(\uff13) x', null],
  ['a direction mark before it is skipped', '\u200f(4) x', '4'],
  ['an isolate before it is skipped', '\u2067(4) x', '4'],
  ['an isolate closing right after the count', '\u2067(4)\u2069 x', null],
  ['leading spaces are skipped', '  (4) x', '4'],
  ['an override inside the parentheses', '(\u202e3) x', null],
  ['a control character inside', '(3\u0000) x', null],
  ['a newline before it', '\n(6) x', '6'],
  ['a control character before it', '\u0007(6) x', null],
  ['two counts: the first', '(2) (5) x', '2'],
  ['square brackets are not a count', '[3] x', null],
];

for (const [name, title, expected] of COUNT_CASES) {
  test(`titleCount: ${name}`, () => {
    assert.equal(titleCount(title), expected);
  });
}

test('activityOf: only the program\'s two words count; everything else is idle', () => {
  const cases = [
    [{ activity: 'working' }, 'working'],
    [{ activity: 'done' }, 'done'],
    [{ activity: 'idle' }, 'idle'],
    [{ activity: 'Working' }, 'idle'],
    [{ activity: ['done'] }, 'idle'],
    [{}, 'idle'],
    [null, 'idle'],
    ['done', 'idle'],
  ];
  for (const [entry, expected] of cases) assert.equal(activityOf(entry), expected, JSON.stringify(entry));
});

test('spokenState: the words after an item\'s name', () => {
  assert.equal(activityWords('working'), 'working');
  assert.equal(activityWords('done'), 'finished');
  assert.equal(activityWords('idle'), '');
  assert.equal(activityWords('__proto__'), '');
  assert.equal(spokenState('working', null), ' (working)');
  assert.equal(spokenState('done', '3'), ' (3 new, finished)');
  assert.equal(spokenState('idle', '99+'), ' (99+ new)');
  assert.equal(spokenState('idle', null), '');
});

const TOOL = { id: 'chatgpt', name: 'ChatGPT', url: 'https://chatgpt.com/' };
const AGENT = { id: 'agent-x', name: 'Agent X', url: 'https://x.example/', type: 'agent' };
const OWN_LINK = { id: 'my-notes-k3x9q', name: 'My notes', url: 'https://notes.example/', type: 'website' };
const NAMED_ONLY = { name: 'Deep Research', url: 'https://r.example/' };

function world(state) {
  const saves = [];
  return { state, saves, opts: { state, save: () => saves.push(structuredClone(state)) } };
}

// [name, state, record, notifies]
const NOTIFY_CASES = [
  ['a tool is on by default', {}, TOOL, true],
  ['an agent is on by default', {}, AGENT, true],
  ['an own link is off by default', {}, OWN_LINK, false],
  ['a tool turned off', { notifyWhenDone: { chatgpt: false } }, TOOL, false],
  ['an own link turned on', { notifyWhenDone: { 'my-notes-k3x9q': true } }, OWN_LINK, true],
  ['another tool\'s choice is not this one\'s', { notifyWhenDone: { gemini: false } }, TOOL, true],
  ['a value that is not a boolean is the default', { notifyWhenDone: { chatgpt: 'no' } }, TOOL, true],
  ['a list instead of an object is the default', { notifyWhenDone: ['chatgpt'] }, TOOL, true],
  ['a tool without an id goes by its slugged name', { notifyWhenDone: { 'deep-research': false } }, NAMED_ONLY, false],
  ['an inherited member is not a choice', { notifyWhenDone: {} }, { ...TOOL, id: 'constructor' }, true],
];

for (const [name, state, record, expected] of NOTIFY_CASES) {
  test(`notifiesWhenDone: ${name}`, () => {
    assert.equal(notifiesWhenDone(record, state), expected);
  });
}

test('setNotifiesWhenDone: stores both answers under the id and saves once per change', () => {
  const w = world({ favorites: {} });
  setNotifiesWhenDone(TOOL, false, w.opts);
  setNotifiesWhenDone(OWN_LINK, true, w.opts);
  assert.deepEqual(w.state.notifyWhenDone, { chatgpt: false, 'my-notes-k3x9q': true });
  setNotifiesWhenDone(TOOL, false, w.opts); // already off
  setNotifiesWhenDone(AGENT, true, w.opts); // the default already
  assert.equal(w.saves.length, 2);
  assert.deepEqual(w.saves[1].notifyWhenDone, { chatgpt: false, 'my-notes-k3x9q': true }, 'the save sees the change');
  setNotifiesWhenDone(TOOL, true, w.opts);
  assert.deepEqual(w.state.notifyWhenDone, { chatgpt: true, 'my-notes-k3x9q': true });
  assert.equal(w.saves.length, 3);
});

test('setNotifiesWhenDone: an id named "__proto__" is an own member; a list is replaced', () => {
  const w = world({ notifyWhenDone: ['chatgpt'] });
  setNotifiesWhenDone({ ...TOOL, id: '__proto__' }, false, w.opts);
  assert.equal(Object.getPrototypeOf(w.state.notifyWhenDone), Object.prototype);
  assert.equal(JSON.stringify(w.state.notifyWhenDone), '{"__proto__":false}');
  assert.equal(notifiesWhenDone({ ...TOOL, id: '__proto__' }, w.state), false);
});

test('doNotDisturb: off unless the state says true; a change saves', () => {
  for (const value of [undefined, false, 'true', 1, null]) {
    assert.equal(doNotDisturb(value === undefined ? {} : { doNotDisturb: value }), false, String(value));
  }
  const w = world({});
  setDoNotDisturb(true, w.opts);
  setDoNotDisturb(true, w.opts);
  assert.equal(w.state.doNotDisturb, true);
  setDoNotDisturb(false, w.opts);
  assert.equal(w.state.doNotDisturb, false);
  assert.equal(w.saves.length, 2);
});
