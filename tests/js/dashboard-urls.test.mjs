// Address rules of the dashboard: ids, typed text to an address or a search,
// the own-link address check, match keys and hosts.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { slugifyId } from '../../frontend/dashboard/text.js';
import {
  normalizeCustomUrl,
  resolveSearchOrUrl,
  urlMatchKey,
  webHostOf,
} from '../../frontend/dashboard/urls.js';
import { SEARCH_ENGINE_URL } from '../../frontend/dashboard/settings.js';

test('slugifyId', () => {
  const cases = [
    ['Claude AI', 'claude-ai'],
    ['A+B Tool!', 'a-b-tool'],
    ['Tëst', 't-st'],
    ['--Hello--World--', 'hello-world'],
    ['!!!', 'tool'],
    ['', 'tool'],
    [undefined, 'tool'],
    [42, 'tool'],
    ['ÄÖÜ', 'tool'],
    ['Custom Link', 'custom-link'],
  ];
  for (const [name, id] of cases) assert.equal(slugifyId(name), id, String(name));
});

test('resolveSearchOrUrl', () => {
  const search = (q) => SEARCH_ENGINE_URL + q;
  const cases = [
    ['a.b', 'https://a.b'],
    ['  a.b  ', 'https://a.b'],
    ['a.b/c d', search('a.b%2Fc%20d')],
    ['HTTPS://A.B', 'HTTPS://A.B'],
    ['http://x.y/z?q=1', 'http://x.y/z?q=1'],
    ['a.b:8080', search('a.b%3A8080')],
    ['localhost', search('localhost')],
    ['1.2.3.4', 'https://1.2.3.4'],
    ['sub.a-b.co/path/x?y', 'https://sub.a-b.co/path/x?y'],
    ['how to cook', search('how%20to%20cook')],
    ['javascript:alert(1)', search('javascript%3Aalert(1)')],
    ['', null],
    ['   ', null],
  ];
  for (const [input, expected] of cases) assert.equal(resolveSearchOrUrl(input), expected, input);
});

// The same table runs against the top bar's address field (tests/ui).
test('resolveSearchOrUrl: the address rule shared with the top bar', () => {
  const { cases } = JSON.parse(readFileSync(new URL('../data/address-rule.json', import.meta.url), 'utf8'));
  for (const [typed, expected] of cases) {
    const want = typeof expected === 'string' && expected.startsWith('search:')
      ? SEARCH_ENGINE_URL + expected.slice('search:'.length) : expected;
    assert.equal(resolveSearchOrUrl(typed), want, typed);
  }
});

test('normalizeCustomUrl', () => {
  const refused = (text) => ({
    ok: false,
    error: `"${text}" doesn't look like a web address. Use a domain like chatgpt.com or a full https:// link.`,
  });
  const cases = [
    ['a.b', { ok: true, url: 'https://a.b' }],
    [' a.b/c d ', { ok: true, url: 'https://a.b/c d' }],
    ['HTTP://Example.com/x', { ok: true, url: 'HTTP://Example.com/x' }],
    ['', { ok: false, error: 'No URL was entered.' }],
    ['  ', { ok: false, error: 'No URL was entered.' }],
    ['data:x', refused('data:x')],
    ['ftp://a.b', refused('ftp://a.b')],
    ['javascript:alert(1)', refused('javascript:alert(1)')],
    ['<img src=x onerror=alert(1)>', refused('<img src=x onerror=alert(1)>')],
    ['localhost', refused('localhost')],
  ];
  for (const [input, expected] of cases) assert.deepEqual(normalizeCustomUrl(input), expected, input);
});

test('urlMatchKey', () => {
  const cases = [
    ['https://www.a.b/x/', 'a.b/x'],
    ['http://a.b/x?ref=1', 'a.b/x'],
    ['https://a.b', 'a.b'],
    ['https://A.B/Path//#frag', 'a.b/Path'],
    ['https://www.www.a.b/', 'www.a.b'],
    ['ftp://a.b/x', null],
    ['not an address', null],
    [null, null],
  ];
  for (const [input, key] of cases) assert.equal(urlMatchKey(input), key, String(input));
  assert.equal(urlMatchKey('https://www.a.b/x/'), urlMatchKey('http://a.b/x?ref=1'));
});

test('webHostOf', () => {
  const cases = [
    ['https://WWW.Example.com:8443/a', { protocol: 'https:', host: 'www.example.com' }],
    ['http://1.2.3.4/', { protocol: 'http:', host: '1.2.3.4' }],
    ['mailto:a@b.c', null],
    ['javascript:alert(1)', null],
    ['example.com', null],
    ['', null],
    [{}, null],
  ];
  for (const [input, expected] of cases) assert.deepEqual(webHostOf(input), expected, String(input));
});
