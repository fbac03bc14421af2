// Model requests: the body and its budgets, the retry rules, waits and time limits, the reply's
// reading and every failure message, against the loopback stand-in.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');
const { okReply } = require('../standin/model-service');
const { KEY, standinFor, openAi, routeVendor, typeKey, startCall, finishCall } = require('./ai-support');

const { openPage } = setup();
const standin = standinFor();

test('budgets and temperature follow the model id and the presence of a document', async () => {
  const page = await openPage();
  const cases = [
    ['claude-haiku-4-5-20251001', false, 8192, 0],
    ['claude-haiku-4-5-20251001', true, 24000, 0],
    ['claude-sonnet-4-6', false, 8192, 0],
    ['claude-sonnet-5-5', false, 16000, undefined],
    ['claude-sonnet-5-5', true, 24000, undefined],
    ['claude-opus-4-8', false, 16000, undefined],
  ];
  for (const [model, doc, tokens, temperature] of cases) {
    const body = await page.evaluate(([model, doc]) => {
      const blocks = [{ type: 'text', text: 'x' }];
      if (doc) blocks.push({ type: 'document', source: { type: 'base64', media_type: 'application/pdf', data: 'AA' }, title: 'T' });
      return _buildRequestBody(blocks, '', model, SCHEMA_BRIEF);
    }, [model, doc]);
    assert.equal(body.max_tokens, tokens, model + (doc ? ' + document' : ''));
    assert.equal(body.temperature, temperature, model);
    assert.deepEqual(Object.keys(body), ['model', 'max_tokens', 'system', 'messages',
      ...(temperature === undefined ? [] : ['temperature']), 'output_config']);
    assert.deepEqual(body.system, [{ type: 'text', text: 'Always respond with ONLY valid JSON.', cache_control: { type: 'ephemeral' } }]);
  }
});

test('retry rules: retryable statuses, back-off and the retry-after cap', async () => {
  const page = await openPage({ seed: 7 });
  const r = await page.evaluate(() => ({
    retryable: [200, 400, 401, 404, 408, 429, 499, 500, 503, 529, 599, 600].map(s => [s, _isRetryableStatus(s)]),
    backoff: [0, 1, 2, 3, 4, 5].map(a => _backoffMs(a)),
    after: ['2', '120', '0', '-3', '1.5', 'Wed, 21 Oct 2026 07:28:00 GMT', '', null].map(h => _retryAfterMs(h)),
  }));
  assert.deepEqual(r.retryable.filter(([, ok]) => ok).map(([s]) => s), [408, 429, 500, 503, 529, 599]);
  const floors = [2000, 4000, 8000, 16000, 20000, 20000];
  r.backoff.forEach((ms, i) => assert.ok(ms >= floors[i] && ms < floors[i] + 400, `attempt ${i}: ${ms}`));
  assert.deepEqual(r.after, [2000, 30000, null, null, 1500, null, null, null]);
});

test('a relay request carries the device token and the body the service expects', async () => {
  standin.server.plan({ json: { content: [{ type: 'thinking', thinking: '…' }, { type: 'text', text: '{"a":' }, { type: 'text', text: '1}' }], stop_reason: 'end_turn' } });
  const page = await openAi(openPage, standin);
  await startCall(page, { system: 'Read it.', schema: 'SCHEMA_SKETCH' });
  const call = await finishCall(page);
  assert.equal(call.value, '{"a":1}');
  const req = standin.server.requests[0];
  assert.equal(req.path, '/v1/messages');
  assert.match(req.headers.authorization, /^Bearer [0-9a-f-]{32,36}$/);
  assert.equal(req.headers['anthropic-version'], '2023-06-01');
  assert.equal(req.headers['x-quorvel-client'], 'web');
  assert.equal(req.headers['x-api-key'], undefined);
  assert.equal(req.body.model, 'claude-sonnet-5-5');
  assert.equal(req.body.system[0].text, 'Read it.');
  assert.deepEqual(req.body.messages, [{ role: 'user', content: [{ type: 'text', text: 'hi' }] }]);
  assert.equal(req.body.output_config.format.type, 'json_schema');
  assert.deepEqual(req.body.output_config.format.schema, await page.evaluate(() => SCHEMA_SKETCH));
});

test('own key: the vendor headers; a missing or malformed key fails before the image limit and before sending', async () => {
  const page = await openAi(openPage, standin, { storage: { quorvel_ai_mode: 'key' } });
  await routeVendor(page, standin);
  await startCall(page, { images: 7 });
  let call = await finishCall(page);
  assert.equal(call.error.message, 'No API key — enter your Anthropic API key (Settings → AI import access), or switch to Quorvel Cloud / Demo.');
  await typeKey(page, 'abc-123456789012345678901234');
  await startCall(page);
  call = await finishCall(page);
  assert.equal(call.error.message, 'API key should start with sk-ant- — check your key at console.anthropic.com');
  await typeKey(page, KEY);
  await startCall(page, { images: 7 });
  call = await finishCall(page);
  assert.equal(call.error.message, 'Too many images in one request (7). Max 6 per call — reduce frames or sources.');
  assert.equal(await page.evaluate(() => window.__fetches.length), 0);

  standin.server.plan({ json: okReply('{"ok":true}') });
  await startCall(page, { images: 6 });
  call = await finishCall(page);
  assert.equal(call.value, '{"ok":true}');
  const req = standin.server.requests.at(-1);
  assert.equal(req.headers['x-api-key'], KEY);
  assert.equal(req.headers['anthropic-dangerous-direct-browser-access'], 'true');
  assert.equal(req.headers.authorization, undefined);
  assert.equal(await page.evaluate(() => window.__fetches[0].url), 'https://api.anthropic.com/v1/messages');
});

test('a 429 waits what retry-after names, notifies, and then succeeds', async () => {
  standin.server.plan({ status: 429, headers: { 'retry-after': '2' }, json: { error: { message: 'slow down' } } },
    { status: 429, headers: { 'retry-after': '120' }, json: { error: { message: 'slow down' } } },
    { json: okReply('done') });
  const page = await openAi(openPage, standin);
  await startCall(page);
  const call = await finishCall(page);
  assert.equal(call.value, 'done');
  const at = await page.evaluate(() => window.__fetches.map(f => f.at));
  assert.deepEqual([at[1] - at[0], at[2] - at[1]], [2000, 30000]);
  const toasts = await page.evaluate(() => window.__toasts);
  assert.deepEqual(toasts.map(t => [t.text, t.ms]), [
    ['API rate-limited — retrying in 2s (1/4)', 2000],
    ['API rate-limited — retrying in 30s (2/4)', 6000],
  ]);
});

test('statuses that end a call: after retries, at once, or with their own message', async () => {
  const err = message => ({ error: { type: 'x', message } });
  const cases = [
    { name: '503 five times in key mode', mode: 'key', plan: Array(5).fill({ status: 503, json: err('upstream busy') }),
      sends: 5, message: 'upstream busy [status=503]' },
    { name: '503 temporarily unavailable from the relay', mode: 'cloud', plan: [{ status: 503, json: err('Relay temporarily unavailable') }],
      sends: 1, message: 'Relay temporarily unavailable' },
    { name: '529 five times', mode: 'cloud', plan: Array(5).fill({ status: 529, body: 'overloaded' }),
      sends: 5, message: 'Anthropic API is overloaded (529) — retried 4× without success. Try again shortly.' },
    { name: '429 five times', mode: 'cloud', plan: Array(5).fill({ status: 429, headers: { 'retry-after': '1' }, json: { error: 'too many' } }),
      sends: 5, message: 'Rate limit reached (429) after retries — wait a minute, or use fewer images per batch. too many' },
    { name: '401 from the relay', mode: 'cloud', plan: [{ status: 401, json: err('no') }],
      sends: 1, message: 'Quorvel Cloud did not accept this device (401) — try again or use your own key.' },
    { name: '401 with a key', mode: 'key', plan: [{ status: 401, json: err('no') }],
      sends: 1, message: 'API key rejected (401) — check the key at console.anthropic.com.' },
    { name: '404 with a text body', mode: 'cloud', plan: [{ status: 404, body: '<html>' + 'n'.repeat(200) }],
      sends: 1, message: 'HTTP 404 <html>' + 'n'.repeat(114) + ' [status=404]' },
    { name: '400 JSON without an error', mode: 'cloud', plan: [{ status: 400, json: { nope: 1 } }],
      sends: 1, message: 'HTTP 400 [status=400]' },
    // A redirect is not followed, whatever it names: the photos and the token stay with the address chosen.
    ...[301, 302, 303, 307, 308].map(status => ({ name: status + ' to another address', mode: 'cloud', plan: [{ status, headers: { Location: '/elsewhere' }, body: '' }],
      sends: 1, message: 'The model service answered with a redirect to another address, which Quorvel does not follow: nothing was sent there. Try again later, or switch the access in Settings.' })),
  ];
  for (const c of cases) {
    standin.server.reset();
    standin.server.plan(...c.plan);
    const page = await openAi(openPage, standin, { storage: { quorvel_ai_mode: c.mode }, seed: 1 });
    if (c.mode === 'key') { await routeVendor(page, standin); await typeKey(page, KEY); }
    await startCall(page);
    const call = await finishCall(page);
    assert.equal(call.error && call.error.message, c.message, c.name);
    assert.equal(standin.server.requests.filter(r => r.path === '/v1/messages').length, c.sends, c.name);
    assert.deepEqual(standin.server.requests.filter(r => r.path === '/elsewhere').length, 0, c.name + ': nothing followed');
    await page.context().close();
  }
});

test('a refused structured output is sent again at once without it, for the rest of the page life', async () => {
  standin.server.plan({ status: 400, json: { error: { message: 'output_config.format: unsupported' } } },
    { json: okReply('{}') }, { json: okReply('{}') });
  const page = await openAi(openPage, standin);
  await startCall(page, { schema: 'SCHEMA_MIC_OBS' });
  assert.equal((await finishCall(page)).value, '{}');
  await startCall(page, { schema: 'SCHEMA_BRIEF' });
  await finishCall(page);
  const sent = standin.server.requests.map(r => 'output_config' in r.body);
  assert.deepEqual(sent, [true, false, false]);
  assert.equal(await page.evaluate(() => window.__sleeps.length), 0);
  assert.equal(await page.evaluate(() => window.__toasts.length), 0);
});

test('a structured-output refusal on the last attempt reports the service error', async () => {
  standin.server.plan(...Array(4).fill({ status: 500, json: { error: { message: 'boom' } } }),
    { status: 400, json: { error: { message: 'json_schema too deep' } } });
  const page = await openAi(openPage, standin, { seed: 3 });
  await startCall(page, { schema: 'SCHEMA_DOC_PLOT' });
  const call = await finishCall(page);
  assert.equal(call.error.message, 'json_schema too deep [status=400]');
});

test('transport failures: one pause of 1.5 s, then the network error', async () => {
  standin.server.plan({ cut: true, json: okReply('{}') }, { cut: true, json: okReply('{}') });
  const page = await openAi(openPage, standin);
  await startCall(page);
  const call = await finishCall(page);
  assert.match(call.error.message, /^Network error — check your connection and try again\. \(.+\)$/);
  assert.deepEqual(await page.evaluate(() => window.__sleeps.map(s => s.ms)), [1500]);
  assert.equal(standin.server.requests.length, 2);

  // A failure to connect at all takes the same path.
  await page.evaluate(() => localStorage.setItem('quorvel_ai_proxy', '/__loopback/9'));
  await startCall(page);
  assert.match((await finishCall(page)).error.message, /^Network error/);
});

test('no response for 90 s times out and is not retried; a stalled body does too', async () => {
  for (const plan of [{ stall: true }, { stallBody: true, json: okReply('{"long":"' + 'y'.repeat(5000) + '"}') }]) {
    standin.server.reset();
    standin.server.plan(plan, { json: okReply('late') });
    const page = await openAi(openPage, standin);
    await startCall(page);
    await standin.server.waitFor(1);
    if (plan.stallBody) await page.waitForFunction(() => window.__fetches.length === 1 && window.__fetches[0].status === 200);
    await page.clock.runFor(89999);
    assert.equal(JSON.stringify(await page.evaluate(() => window.__call)), '{"done":false}', Object.keys(plan)[0]);
    await page.clock.runFor(1);
    await page.waitForFunction(() => window.__call.done);
    const call = await page.evaluate(() => window.__call);
    assert.equal(call.error.message, 'Request timed out after 90 seconds — API may be busy. Try again, or reduce images.', JSON.stringify(plan).slice(0, 40));
    assert.equal(standin.server.requests.length, 1);
    await page.context().close();
  }
});

test('a body that drips ends at the deadline of the whole reply, one that falls silent at the silence limit', async () => {
  const cases = [
    // [bytes, one every ms, when it ends, message]
    [5, 30000, 180000, 'The reply was still arriving after 3 minutes — API may be busy. Try again, or reduce images.'],
    [1, 30000, 90000, 'Request timed out after 90 seconds — API may be busy. Try again, or reduce images.'],
  ];
  const page = await openAi(openPage, standin);
  await page.evaluate(() => {
    const decode = TextDecoder.prototype.decode;
    TextDecoder.prototype.decode = function (bytes, opts) { if (opts && opts.stream) window.__chunks++; return decode.call(this, bytes, opts); };
  });
  for (const [bytes, every, end, message] of cases) {
    await page.evaluate(() => {
      let feed;
      const body = new ReadableStream({ start(c) { feed = c; } });
      window.__chunks = 0;
      window.__drip = () => feed.enqueue(new Uint8Array([121]));
      window.__read = { done: false };
      _readReplyText(new Response(body), null).then(() => { window.__read = { done: true }; },
        e => { window.__read = { done: true, message: e.message, kind: e.aiKind }; });
    });
    let at = 0;
    for (let n = 1; n <= bytes; n++) {
      await page.evaluate(() => window.__drip());
      await page.waitForFunction(k => window.__read.done || window.__chunks >= k, n);
      await page.clock.runFor(every);
      at += every;
    }
    await page.clock.runFor(end - at - 1);
    assert.equal(await page.evaluate(() => window.__read.done), false, message);
    await page.clock.runFor(1);
    await page.waitForFunction(() => window.__read.done);
    assert.equal(await page.evaluate(() => window.__read.message), message);
  }
});

test('replies too large or not JSON end in a clear error', async () => {
  const cases = [
    [{ bytes: 33 * 1024 * 1024 }, 'Reply too large from API (over 32 MiB) — try again with fewer images.'],
    [{ bytes: 33 * 1024 * 1024, chunked: true }, 'Reply too large from API (over 32 MiB) — try again with fewer images.'],
    [{ bytes: 30 * 1024 * 1024 }, 'The reply is 30.0 MB, more than the 28.4 MB a plan of 5,000 microphones could need — nothing of it was read. Try again.'],
    [{ body: '<html>gateway</html>' }, 'Bad response from API (not JSON). Try again.'],
    [{ json: { content: [] } }, 'Empty response from API — try again.'],
    [{ json: { stop_reason: 'refusal', content: [{ type: 'text', text: '' }] } }, 'The model declined to analyse these images (safety refusal). Try different photos or crop to the stage.'],
    [{ json: { stop_reason: 'max_tokens', content: [{ type: 'text', text: '{"a' }] } }, 'Response ran out of room (max_tokens) — try fewer images per batch.'],
  ];
  const page = await openAi(openPage, standin);
  for (const [plan, message] of cases) {
    standin.server.plan(plan);
    await startCall(page);
    const call = await finishCall(page);
    assert.equal(call.error && call.error.message, message, JSON.stringify(plan));
  }
  assert.deepEqual(page.errors, []);
});

test('error records inside a successful reply', async () => {
  const now = Date.parse('2026-06-01T12:00:00Z');
  const cases = [
    [{ type: 'exceeded_limit', representativeClaim: 'five_hour', resetsAt: now / 1000 + 600 },
      /^API 5-hour limit reached — resets in ~10 minutes \(.+\)\. Tip: try with fewer images, or wait for the limit to reset\.$/],
    [{ type: 'rate_limit_error', resetsAt: now / 1000 + 30 }, /^API rate limit reached — resets in ~1 minute \(/],
    [{ type: 'rate_limit_error', resetsAt: now / 1000 - 5 }, /^API rate limit reached — should reset shortly, try again in a moment\. Tip/],
    [{ type: 'rate_limit_error' }, /^API rate limit reached\. Tip/],
    [{ type: 'invalid_request_error', message: 'bad image' }, /^bad image$/],
    [{ type: 'mystery' }, /^mystery$/],
  ];
  const page = await openAi(openPage, standin);
  for (const [error, pattern] of cases) {
    standin.server.plan({ json: { error } });
    await startCall(page);
    const call = await finishCall(page);
    assert.match(call.error.message, pattern, JSON.stringify(error));
  }
});

test('concurrency and overload records wait on plain timers that grow with the attempt', async () => {
  standin.server.plan({ json: { error: { type: 'exceeded_limit', representativeClaim: 'concurrents' } } },
    { json: { error: { type: 'overloaded_error' } } }, { json: okReply('fine') });
  const page = await openAi(openPage, standin);
  await startCall(page);
  await page.waitForFunction(() => window.__reads === 1);
  await page.clock.runFor(2999);
  assert.equal(await page.evaluate(() => window.__fetches.length), 1);
  await page.clock.runFor(1);
  await page.waitForFunction(() => window.__reads === 2);
  await page.clock.runFor(9999);
  assert.equal(await page.evaluate(() => window.__fetches.length), 2);
  await page.clock.runFor(1);
  await page.waitForFunction(() => window.__call.done);
  assert.equal(await page.evaluate(() => window.__call.value), 'fine');
  assert.equal(await page.evaluate(() => window.__sleeps.length), 0);
});
