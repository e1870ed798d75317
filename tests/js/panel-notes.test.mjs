// The panel's notes as data: repairing stored values, title and body, list words and dates.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  composeNote, countLine, fullDate, isBlank, moveTitleOverflow, newNoteId, newestFirst,
  normalizeNotes, rowPreview, rowTitle, shortDate, splitNote,
} from '../../frontend/panel/notes-model.js';

describe('normalizeNotes', () => {
  const cases = [
    { name: 'an object becomes no notes', input: {}, expected: [] },
    { name: 'null becomes no notes', input: null, expected: [] },
    { name: 'a string becomes no notes', input: '[{"id":"a","text":"x"}]', expected: [] },
    {
      name: 'a later duplicate id is dropped',
      input: [{ id: 'a', text: 'first', updatedAt: 1 }, { id: 'a', text: 'second', updatedAt: 2 }],
      expected: [{ id: 'a', text: 'first', updatedAt: 1 }],
    },
    {
      name: 'entries that are not objects, or lack a usable id or text, are dropped',
      input: [
        null, 7, 'note', ['x'],
        { id: '', text: 'empty id' },
        { id: 5, text: 'number id' },
        { text: 'no id' },
        { id: 'b', text: 42 },
        { id: 'c' },
        { id: 'keep', text: 'kept', updatedAt: 3 },
      ],
      expected: [{ id: 'keep', text: 'kept', updatedAt: 3 }],
    },
    {
      name: 'updatedAt takes the numeric value, 0 when not finite',
      input: [
        { id: 'a', text: '', updatedAt: '1700000000000' },
        { id: 'b', text: '', updatedAt: 'soon' },
        { id: 'c', text: '', updatedAt: Infinity },
        { id: 'd', text: '' },
        { id: 'e', text: '', updatedAt: null },
      ],
      expected: [
        { id: 'a', text: '', updatedAt: 1700000000000 },
        { id: 'b', text: '', updatedAt: 0 },
        { id: 'c', text: '', updatedAt: 0 },
        { id: 'd', text: '', updatedAt: 0 },
        { id: 'e', text: '', updatedAt: 0 },
      ],
    },
    {
      name: 'other members are dropped and markup stays plain text',
      input: [{ id: 'x', text: '<img src=x onerror=alert(1)>', updatedAt: 5, pinned: true, __proto__: { evil: 1 } }],
      expected: [{ id: 'x', text: '<img src=x onerror=alert(1)>', updatedAt: 5 }],
    },
  ];
  for (const c of cases) {
    test(c.name, () => assert.deepEqual(normalizeNotes(c.input), c.expected));
  }

  test('the result shares no objects with the input', () => {
    const input = [{ id: 'a', text: 't', updatedAt: 1 }];
    const output = normalizeNotes(input);
    output[0].text = 'changed';
    assert.equal(input[0].text, 't');
  });
});

describe('title and body', () => {
  const cases = [
    { text: 'Title only', title: 'Title only', body: '' },
    { text: 'Title\nbody', title: 'Title', body: 'body' },
    { text: 'Title\nline 1\nline 2', title: 'Title', body: 'line 1\nline 2' },
    { text: '\nbody without title', title: '', body: 'body without title' },
    { text: '', title: '', body: '' },
  ];
  for (const c of cases) {
    test(`${JSON.stringify(c.text)} splits and composes back`, () => {
      assert.deepEqual(splitNote(c.text), { title: c.title, body: c.body });
      assert.equal(composeNote(c.title, c.body), c.text);
    });
  }

  test('an empty body leaves no line break behind the title', () => {
    assert.equal(composeNote('Title', ''), 'Title');
    assert.equal(composeNote('', ''), '');
  });

  const pastes = [
    { name: 'two lines into an empty note', title: 'Shopping\nmilk', body: '', expected: { title: 'Shopping', body: 'milk', caret: 4 } },
    { name: 'in front of an existing body', title: 'A\nB\nC', body: 'old', expected: { title: 'A', body: 'B\nC\nold', caret: 3 } },
    { name: 'a trailing line break only', title: 'Title\n', body: 'old', expected: { title: 'Title', body: '\nold', caret: 0 } },
    { name: 'no line break', title: 'Plain', body: 'x', expected: null },
  ];
  for (const c of pastes) {
    test(`a title with a line break: ${c.name}`, () => assert.deepEqual(moveTitleOverflow(c.title, c.body), c.expected));
  }

  test('blank means only white space', () => {
    assert.deepEqual(['', '   ', '\n\t ', 'x', ' . '].map(isBlank), [true, true, true, false, false]);
  });
});

describe('list words', () => {
  test('count line', () => {
    assert.deepEqual([0, 1, 2, 11].map(countLine), ['', '1 note', '2 notes', '11 notes']);
  });

  const rows = [
    { text: '  Groceries  \nmilk', title: 'Groceries', preview: 'milk' },
    { text: 'Title\n\n   \n  second line  \nthird', title: 'Title', preview: 'second line' },
    { text: 'Title', title: 'Title', preview: 'No additional text' },
    { text: '   \nbody', title: '', preview: 'body' },
    { text: 'T\n \n\t', title: 'T', preview: 'No additional text' },
  ];
  for (const r of rows) {
    test(`row of ${JSON.stringify(r.text)}`, () => {
      assert.equal(rowTitle(r.text), r.title);
      assert.equal(rowPreview(r.text), r.preview);
    });
  }

  test('newest first, without reordering the stored list', () => {
    const notes = [{ id: 'a', updatedAt: 1 }, { id: 'b', updatedAt: 3 }, { id: 'c', updatedAt: 2 }];
    assert.deepEqual(newestFirst(notes).map((n) => n.id), ['b', 'c', 'a']);
    assert.deepEqual(notes.map((n) => n.id), ['a', 'b', 'c']);
  });

  test('a note id is "n", the time in base 36 and four base-36 characters', () => {
    const now = Date.UTC(2026, 2, 10);
    const id = newNoteId(now, () => 0.999999);
    assert.equal(id, 'n' + now.toString(36) + 'zzzz');
    assert.match(newNoteId(now), new RegExp('^n' + now.toString(36) + '[0-9a-z]{4}$'));
  });
});

describe('dates in the user locale', () => {
  // Local time: the dates are taken apart as the person's clock shows them.
  const now = new Date(2026, 2, 10, 15, 30).getTime();
  const cases = [
    { name: 'earlier today: the time', at: new Date(2026, 2, 10, 9, 5), expected: '9:05 AM' },
    { name: 'just after midnight today', at: new Date(2026, 2, 10, 0, 0), expected: '12:00 AM' },
    { name: 'yesterday, late', at: new Date(2026, 2, 9, 23, 59), expected: 'Yesterday' },
    { name: 'yesterday, early', at: new Date(2026, 2, 9, 0, 0), expected: 'Yesterday' },
    { name: 'two days ago', at: new Date(2026, 2, 8, 23, 59), expected: 'Mar 8' },
    { name: 'this year', at: new Date(2026, 0, 1, 0, 0), expected: 'Jan 1' },
    { name: 'last year', at: new Date(2025, 11, 31, 23, 59), expected: 'Dec 31, 2025' },
    { name: 'never set (0)', at: new Date(0), expected: new Intl.DateTimeFormat('en-US', { day: 'numeric', month: 'short', year: 'numeric' }).format(0) },
    { name: 'later this year (a clock set back)', at: new Date(2026, 5, 1), expected: 'Jun 1' },
  ];
  for (const c of cases) {
    test(c.name, () => assert.equal(shortDate(c.at.getTime(), now, 'en-US'), c.expected));
  }

  test('yesterday across a month boundary', () => {
    const firstOfApril = new Date(2026, 3, 1, 8, 0).getTime();
    assert.equal(shortDate(new Date(2026, 2, 31, 20, 0).getTime(), firstOfApril, 'en-US'), 'Yesterday');
  });

  test('other locales use their own forms', () => {
    assert.equal(shortDate(new Date(2026, 0, 5).getTime(), now, 'de-DE'), '5. Jan.');
    assert.equal(shortDate(new Date(2026, 2, 10, 14, 7).getTime(), now, 'de-DE'), '14:07');
  });

  test('full date of the editor', () => {
    assert.equal(fullDate(new Date(2026, 2, 10, 9, 5).getTime(), 'en-US'), 'March 10, 2026 at 9:05 AM');
  });

  test('a time no date can hold draws as nothing instead of failing', () => {
    assert.equal(shortDate(1e20, now, 'en-US'), '');
    assert.equal(fullDate(-1e20, 'en-US'), '');
  });
});
