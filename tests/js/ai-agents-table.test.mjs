// The agents table reader and its checks: a bad table must stop the build of
// ai-agents.json with a message naming the line, never produce a file.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { buildAgentsData, parseCsv } from '../../tools/make-ai-agents.mjs';

const HEADER = 'task,rank,id,name,job,price,confidence,autonomy,permission,popular,url';
const row = (overrides = {}) => {
  const cells = {
    task: '1', rank: '1', id: 'agent-acme', name: 'Acme', job: 'Does things.', price: 'From $1/mo',
    confidence: 'checked', autonomy: 'Assisted', permission: 'Read-Only', popular: 'yes', url: 'https://acme.example/',
    ...overrides,
  };
  return Object.values(cells).map((v) => (/[",\n]/.test(v) ? `"${v.replace(/"/g, '""')}"` : v)).join(',');
};
const table = (...rows) => [HEADER, ...rows].join('\n') + '\n';

test('parseCsv reads quoted commas, doubled quotes, line breaks and CRLF', () => {
  const cases = [
    ['a,b\n', [['a', 'b']]],
    ['"x, y",z\r\n', [['x, y', 'z']]],
    ['"say ""hi""",2', [['say "hi"', '2']]],
    ['"two\nlines",3\n', [['two\nlines', '3']]],
    [',\n', [['', '']]],
  ];
  for (const [text, expected] of cases) assert.deepEqual(parseCsv(text), expected, JSON.stringify(text));
  assert.throws(() => parseCsv('"open,1\n'), /unterminated/);
});

test('a sound table becomes the agents file with the digest of its text', () => {
  const text = table(row(), row({ rank: '2', id: 'agent-beta', name: 'Beta', popular: 'no' }));
  const data = buildAgentsData(text);
  assert.equal(data.version, 1);
  assert.match(data.sourceCsvSha256, /^[0-9a-f]{64}$/);
  assert.equal(data.categories.length, 10);
  assert.deepEqual(data.categories[0].agents.map((a) => [a.id, a.rank, a.popular]), [['agent-acme', 1, true], ['agent-beta', 2, false]]);
  assert.deepEqual(data.categories[1].agents, []);
  assert.notEqual(buildAgentsData(text + '\n').sourceCsvSha256, data.sourceCsvSha256);
});

test('a bad table is refused with a message that names the fault', () => {
  const cases = [
    ['wrong header', 'task,rank\n1,1\n', /header/],
    ['missing field', table(row().split(',').slice(0, 10).join(',')), /line 2: expected 11 fields/],
    ['unknown task', table(row({ task: '11' })), /line 2: unknown task 11/],
    ['rank out of range', table(row({ rank: '0' })), /rank 0/],
    ['ranks out of order', table(row({ rank: '2' })), /ranks must run/],
    ['id without prefix', table(row({ id: 'acme' })), /bad id acme/],
    ['id with upper case', table(row({ id: 'agent-Acme' })), /bad id/],
    ['name too long', table(row({ name: 'x'.repeat(33) })), /name must have/],
    ['empty job', table(row({ job: '' })), /job and price/],
    ['unknown confidence', table(row({ confidence: 'guess' })), /bad confidence guess/],
    ['unknown autonomy', table(row({ autonomy: 'Manual' })), /bad autonomy/],
    ['unknown permission', table(row({ permission: 'Root' })), /bad permission/],
    ['popular not yes/no', table(row({ popular: 'true' })), /popular must be/],
    ['plain http address', table(row({ url: 'http://acme.example/' })), /not https/],
    ['script address', table(row({ url: 'javascript:alert(1)' })), /not https/],
    ['address that does not parse', table(row({ url: 'acme' })), /does not parse/],
    ['shared product with another price', table(row(), row({ task: '2', price: 'Free' })), /agent-acme: "price" differs/],
  ];
  for (const [name, text, error] of cases) assert.throws(() => buildAgentsData(text), error, name);
});
