/*
 * Builds the four script bodies the find bar hands to the engine's async-function call, each in
 * two forms: the whole find library followed by one call line, or a short prelude that only looks
 * the library up on the world's global. The library, made once per document, collects the rendered
 * text into one lower-cased string, finds the match offsets in it, wraps the matches near the view
 * in styled elements and later puts the split text back. It runs the calls one at a time through
 * its own queue. Each body is built on its first use into a function-local static and handed out
 * as a view into it.
 */
#include "platform/web/FindScript.h"

#include <string>

namespace web::detail {

namespace {

// Made once per document on the world's own global. A match is a case-insensitive occurrence in
// the rendered text of the top document: text nodes in document order, skipping elements whose
// text is not shown; a new block starts a new line, so a match never joins two paragraphs.
// Every match is counted, but only those near the view are wrapped (at most CAP of them, the
// current one always): a wrapper per match on a big page took gigabytes and froze it for seconds.
// The wrapped set follows the scroll. A wrapped text node is replaced by its pieces and put back
// whole, so the collected text stays valid until the page itself changes (a mutation observer
// of this world tells; our own changes are taken off its queue).
// Nothing here waits on a timer: timer ids belong to the document, and a page clearing them
// would cancel ours. Slices yield through a message channel made in this world, which the page
// cannot reach; the view is followed by ticks our side sends. A call that never ends is given up
// by the next one rather than waited on.
constexpr char kLibrary[] = R"JS(
const F = globalThis.__findBar || (globalThis.__findBar = (() => {
  const SKIP = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'TEXTAREA', 'SELECT', 'OPTION',
                        'TITLE', 'SVG', 'MATH', 'HEAD', 'IFRAME', 'OBJECT', 'EMBED', 'CANVAS',
                        'VIDEO', 'AUDIO']);
  const CAP = 2000;  // matches wrapped at once, besides the current one (a full view of dense text)
  const NEAR = 1;    // view heights above and below the view whose matches are wrapped
  const KEEP = 3;    // wrapped matches within this many view heights stay, up to 2 * CAP
  const SLICE = 40;  // ms of collecting the text before the page's script gets a turn
  const GIVE_UP = 8000;  // ms a running call may go without a turn before the next one gives it up
  let doc = null;
  let seen = null;   // the collected text: {nodes, starts, lens, hay}; null when it must be read again
  let needle = '', found = new Int32Array(0), current = -1;  // lower-case text, match starts in hay, current match
  let wrapped = new Map();  // node index -> {orig, parent, data, segs: [{a, z, outer, text}], ms}
  let marks = new Map();    // match index -> [{font, b, k}]
  let observer = null, dirty = false, lastView = '', lastSize = '';
  let collectedAt = 0, collectCost = 0;  // when the text was last collected, and what it took
  const ours = new WeakSet();  // our wrappers: the page setting their attributes changes no text
  function reset() {
    stop();
    seen = null; needle = ''; found = new Int32Array(0); current = -1;
    wrapped = new Map(); marks = new Map();
  }
  function own() {
    if (doc !== document) { doc = document; observer = null; reset(); }
  }
  // A turn for the page's own script and events: a message to ourselves, on a channel only
  // this world holds.
  const channel = new MessageChannel(), woken = [];
  channel.port1.onmessage = () => { const w = woken.shift(); if (w) w(); };
  function pause() {
    return new Promise((r) => { woken.push(r); channel.port2.postMessage(0); });
  }
  const GONE = new Error('given up');
  function lower(s) {
    const l = s.toLowerCase();
    if (l.length === s.length) return l;
    // A character whose lower case is longer keeps its case, so offsets stay those of the page.
    let out = '';
    for (const ch of s) {
      const c = ch.toLowerCase();
      out += c.length === ch.length ? c : ch;
    }
    return out;
  }
  // In slices of about SLICE ms, so the page's own script runs between them on a big page.
  async function collect() {
    const gen = generation;
    const nodes = [], starts = [], lens = [], parts = [];
    const root = document.body || document.documentElement;
    if (!root) return { nodes, starts, lens, hay: '' };
    const top = { rendered: true, block: null };
    const info = new Map();
    const infoOf = (el) => {
      if (!el || el.nodeType !== 1) return top;
      let r = info.get(el);
      if (r) return r;
      const up = el === root ? top : infoOf(el.parentElement);
      if (!up.rendered || SKIP.has(el.localName.toUpperCase())) {
        r = { rendered: false, block: null };
      } else {
        const d = getComputedStyle(el).display;
        if (d === 'none') r = { rendered: false, block: null };
        else r = { rendered: true, block: d === 'contents' || d.startsWith('inline') || d.startsWith('ruby') ? up.block : el };
      }
      info.set(el, r);
      return r;
    };
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    let len = 0, last, sliceStart = performance.now(), i = 0;
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      if ((++i & 255) === 0 && performance.now() - sliceStart > SLICE) {
        await pause();
        if (generation !== gen) throw GONE;  // given up meanwhile: the call after it owns the state
        sliceStart = performance.now();
        if (active) active.since = sliceStart;  // a call that gets its turns is not stuck
      }
      const data = n.data;
      if (!data.length) continue;
      const inf = infoOf(n.parentElement);
      if (!inf.rendered) continue;
      if (nodes.length && inf.block !== last) { parts.push('\n'); len += 1; }
      last = inf.block;
      nodes.push(n); starts.push(len); lens.push(data.length); parts.push(data);
      len += data.length;
    }
    return { nodes, starts, lens, hay: lower(parts.join('')) };
  }
  // Counted first, then filled: a typed array is many times faster than pushing a million.
  function matches(hay, nd) {
    if (!nd.length) return new Int32Array(0);
    let n = 0;
    for (let i = hay.indexOf(nd); i >= 0; i = hay.indexOf(nd, i + nd.length)) ++n;
    const out = new Int32Array(n);
    n = 0;
    for (let i = hay.indexOf(nd); i >= 0; i = hay.indexOf(nd, i + nd.length)) out[n++] = i;
    return out;
  }
  // The last index whose value is at most pos (0 when none is).
  function below(list, pos) {
    let lo = 0, hi = list.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (list[mid] <= pos) lo = mid; else hi = mid - 1;
    }
    return lo;
  }
  // ---- the page's changes
  function watch() {
    if (!observer) {
      observer = new MutationObserver((records) => { if (!records.every(mine)) dirty = true; });
      observer.observe(document, { childList: true, subtree: true, characterData: true, attributes: true });
    }
  }
  function stop() {
    if (observer) observer.disconnect();
    observer = null;
    dirty = false;
    seen = null;  // unwatched, the page may change unseen
  }
  function quiet() { if (observer) observer.takeRecords(); }
  function mine(r) { return r.type === 'attributes' && ours.has(r.target); }
  function changed() {
    if (observer && !observer.takeRecords().every(mine)) dirty = true;
    return dirty;
  }
  function size() { return innerWidth + ',' + innerHeight; }
  function view() { return scrollX + ',' + scrollY + ',' + size(); }
  // ---- wrapping
  function paint(el, isCurrent) {
    el.style.setProperty('color', '#FF0000', 'important');
    el.style.setProperty('background-color', isCurrent ? 'blue' : 'yellow', 'important');
  }
  function makeMark(text, isCurrent) {
    const font = document.createElement('font');
    const b = document.createElement('b');
    font.setAttribute('color', '#FF0000');
    paint(font, isCurrent);
    paint(b, isCurrent);
    b.style.setProperty('font-weight', 'bold', 'important');
    ours.add(font);
    ours.add(b);
    font.appendChild(b);
    b.appendChild(text);
    return { font, b };
  }
  // Node k replaced by its pieces: text between matches, each match (of ms, ascending) wrapped.
  function wrapNode(k, ms) {
    const t = seen.nodes[k], p = t.parentNode, data = t.data;
    if (!p || data.length !== seen.lens[k]) { dirty = true; return; }
    const s0 = seen.starts[k], L = needle.length, segs = [], frag = document.createDocumentFragment();
    let at = 0;
    const gap = (a, z) => {
      const text = document.createTextNode(data.slice(a, z));
      segs.push({ a, z, outer: text, text });
      frag.appendChild(text);
    };
    for (const m of ms) {
      const a = Math.max(found[m], s0) - s0, z = Math.min(found[m] + L, s0 + data.length) - s0;
      if (z <= a) continue;
      if (a > at) gap(at, a);
      const text = document.createTextNode(data.slice(a, z));
      const mk = makeMark(text, m === current);
      mk.k = k;
      segs.push({ a, z, outer: mk.font, text });
      frag.appendChild(mk.font);
      let list = marks.get(m);
      if (!list) marks.set(m, list = []);
      list.push(mk);
      at = z;
    }
    if (at < data.length) gap(at, data.length);
    p.insertBefore(frag, t);
    p.removeChild(t);
    wrapped.set(k, { orig: t, parent: p, data, segs, ms });
  }
  // Node k whole again; false when the page had changed its pieces (they are unwrapped in place).
  function restoreNode(k, parents) {
    const w = wrapped.get(k);
    if (!w) return true;
    wrapped.delete(k);
    for (const m of w.ms) {
      const list = marks.get(m);
      if (!list) continue;
      const rest = list.filter((mk) => mk.k !== k);
      if (rest.length) marks.set(m, rest); else marks.delete(m);
    }
    const { orig, parent: p, data, segs } = w;
    let intact = true;
    for (let i = 0; i < segs.length && intact; ++i) {
      const g = segs[i];
      intact = g.outer.parentNode === p && (i === 0 || segs[i - 1].outer.nextSibling === g.outer) &&
               g.text.data === data.slice(g.a, g.z) &&
               (g.outer === g.text || (g.outer.childNodes.length === 1 && g.outer.firstChild.childNodes.length === 1 &&
                                       g.outer.firstChild.firstChild === g.text));
    }
    if (intact) {
      p.insertBefore(orig, segs[0].outer);
      for (const g of segs) p.removeChild(g.outer);
      return orig.data === data;
    }
    // A wrapper the page removed (or moved out of the document) is left alone.
    for (const g of segs) {
      const font = g.outer, fp = font.parentNode;
      if (font === g.text || !fp || !font.isConnected) continue;
      const b = font.firstChild;
      if (b && b.parentNode === font && b.localName === 'b') {
        while (b.firstChild) fp.insertBefore(b.firstChild, font);
        font.removeChild(b);
      }
      while (font.firstChild) fp.insertBefore(font.firstChild, font);
      fp.removeChild(font);
      parents.add(fp);
    }
    return false;
  }
  // Every node whole again; false when the page's own changes were met.
  function restoreAll() {
    let clean = true;
    const parents = new Set();
    for (const k of Array.from(wrapped.keys())) if (!restoreNode(k, parents)) clean = false;
    for (const p of parents) if (p.isConnected) p.normalize();
    return clean;
  }
  // The nodes of match m.
  function nodesOf(m) {
    const first = below(seen.starts, found[m]), last = below(seen.starts, found[m] + needle.length - 1);
    const out = [];
    for (let k = first; k <= last; ++k) out.push(k);
    return out;
  }
  // The wrapped matches become exactly the set want (sorted ascending).
  function wrapExactly(want) {
    const byNode = new Map();
    for (const m of want) {
      for (const k of nodesOf(m)) {
        let list = byNode.get(k);
        if (!list) byNode.set(k, list = []);
        list.push(m);
      }
    }
    const parents = new Set();
    let clean = true;
    for (const [k, w] of Array.from(wrapped)) {
      const ms = byNode.get(k);
      if (!ms || ms.length !== w.ms.length || ms.some((m, i) => m !== w.ms[i])) {
        if (!restoreNode(k, parents)) clean = false;
      }
    }
    for (const p of parents) if (p.isConnected) p.normalize();
    if (!clean) { dirty = true; return; }
    for (const [k, ms] of byNode) if (!wrapped.has(k)) wrapNode(k, ms);
  }
  // ---- the view
  // Where match m is shown, relative to the view; null when it cannot be placed.
  function rectOf(range, m) {
    const s = found[m], e = s + needle.length;
    const at = (pos, end) => {
      const k = below(seen.starts, end ? pos - 1 : pos), o = pos - seen.starts[k];
      const w = wrapped.get(k);
      if (!w) return [seen.nodes[k], o];
      for (const g of w.segs) if (o >= g.a && (end ? o <= g.z : o < g.z)) return [g.text, o - g.a];
      return [seen.nodes[k], o];
    };
    try {
      const [sn, so] = at(s, false), [en, eo] = at(e, true);
      range.setStart(sn, so);
      range.setEnd(en, eo);
      return range.getBoundingClientRect();
    } catch (err) {
      return null;
    }
  }
  // The matches near the view (and the current one) wrapped; those far away unwrapped again.
  // A page of few matches has them all wrapped.
  function follow() {
    if (!found.length) return;
    if (found.length <= CAP) {
      if (marks.size < found.length) wrapExactly(Array.from(found, (_, m) => m));
      lastView = view(); lastSize = size();
      return;
    }
    const h = innerHeight || 1, range = document.createRange();
    const top = -NEAR * h, bottom = h + NEAR * h;
    // Matches run down the page in their order: from the first one reaching the view, the view
    // and then below it; above it with what the cap leaves.
    let lo = 0, hi = found.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1, r = rectOf(range, mid);
      if (r && r.bottom < 0) lo = mid + 1; else hi = mid;
    }
    const want = new Set();
    if (current >= 0) want.add(current);
    for (let m = lo, tried = 0; m < found.length && want.size <= CAP && tried < 4 * CAP; ++m, ++tried) {
      const r = rectOf(range, m);
      if (!r) continue;
      if (r.top > bottom) break;
      if (r.bottom >= top) want.add(m);
    }
    for (let m = lo - 1, tried = 0; m >= 0 && want.size <= CAP && tried < 4 * CAP; --m, ++tried) {
      const r = rectOf(range, m);
      if (!r) continue;
      if (r.bottom < top) break;
      if (r.top <= bottom) want.add(m);
    }
    for (const m of marks.keys()) {
      if (want.size >= 2 * CAP) break;
      if (want.has(m)) continue;
      const r = rectOf(range, m);
      if (r && r.bottom >= -KEEP * h && r.top <= h + KEEP * h) want.add(m);
    }
    range.detach();
    wrapExactly(Array.from(want).sort((a, b) => a - b));
    lastView = view(); lastSize = size();
  }
  // Our side's tick: the view moved or the page changed, the highlights follow. 1 while there
  // is a search to follow, 0 when ticks may stop.
  async function tick() {
    own();
    if (!needle.length) return 0;
    if (!seen) return 1;
    if (size() !== lastSize) dirty = true;  // a new width may lay the text out anew
    if (changed()) {
      // A page that keeps changing is read again at most every few collections' time.
      if (performance.now() < collectedAt + Math.max(500, 4 * collectCost)) return 1;
      const keep = current;
      await search(needle);
      current = keep < found.length ? keep : -1;
      follow();
    } else if (view() !== lastView) {
      follow();
    }
    quiet();
    return 1;
  }
  // ---- the calls
  // One call at a time, each to its end: a collection yields to the page, not to our next call.
  // One that has had no turn for GIVE_UP is given up (its caller hears a failure) and the next
  // runs.
  let active = null, generation = 0;
  const waiting = [];
  function serial(fn) {
    return new Promise((resolve, reject) => {
      waiting.push({ fn, resolve, reject });
      if (active && performance.now() - active.since > GIVE_UP) {
        const stuck = active;
        active = null;
        ++generation;
        seen = null;  // read again by the next call
        stuck.reject(GONE);
      }
      run();
    });
  }
  function run() {
    if (active || !waiting.length) return;
    const call = waiting.shift();
    const me = active = { since: performance.now(), reject: call.reject };
    ++generation;
    Promise.resolve().then(call.fn).then(call.resolve, call.reject).finally(() => {
      if (active === me) { active = null; run(); }
    });
  }
  // Collects the page's text when it changed, and finds the matches of text; a new text or a
  // changed page clears the old highlights first. What the page changes while its text is
  // collected makes the next call collect it again.
  async function search(text) {
    own();
    const nd = lower(text);
    if (!nd.length) {
      restoreAll();
      reset();
      return 0;
    }
    let stale = !seen || changed();
    if (stale || nd !== needle) {
      if (!restoreAll()) stale = true;
      if (stale) {
        watch();
        quiet();
        dirty = false;
        const t0 = performance.now(), from = doc;
        seen = null;
        const gen = generation;
        const got = await collect();
        if (generation !== gen) throw GONE;
        own();
        if (doc !== from) return search(text);
        seen = got;
        collectedAt = performance.now();
        collectCost = collectedAt - t0;
      }
      needle = nd;
      found = matches(seen.hay, nd);
      current = -1;
    }
    watch();
    return found.length;
  }
  async function count(text) {
    const total = await search(text);
    quiet();
    return total;
  }
  async function mark(text, n) {
    const total = await search(text);
    const m = n >= 1 && n <= total ? n - 1 : -1;
    if (m !== current) {
      for (const mk of marks.get(current) || []) { paint(mk.font, false); paint(mk.b, false); }
      current = m;
      for (const mk of marks.get(current) || []) { paint(mk.font, true); paint(mk.b, true); }
    }
    if (m >= 0) {
      if (!marks.has(m)) wrapExactly(Array.from(new Set([...marks.keys(), m])).sort((a, b) => a - b));
      const first = (marks.get(m) || [])[0];
      if (first) first.font.scrollIntoView(false);
    }
    follow();
    quiet();
    return total;
  }
  function clear() {
    own();
    restoreAll();
    reset();
    return 0;
  }
  return {
    count: (text) => serial(() => count(text)),
    mark: (text, n) => serial(() => mark(text, n)),
    clear: () => serial(clear),
    // A tick waits for no call: while one runs, the next tick comes soon enough.
    tick: () => (active || waiting.length ? Promise.resolve(1) : serial(tick)),
  };
})());
)JS";

// The library's own name for itself, without making it: a page whose world has none answers so.
std::string Short(const char* call) {
  // Both forms open with a const F, so the call line appended after either one reads the same
  // name. For the tick call this gives three lines: the lookup, a line answering kFindNoLibrary
  // (-2) when the global is missing, and the return of F.tick(). The script's own answers are
  // match counts of 0 or more, 1 or 0 for tick and 0 for clear, so -2 cannot be confused with any
  // of them.
  return std::string("const F = globalThis.__findBar;\nif (!F) return ") + std::to_string(kFindNoLibrary) +
         ";\n" + call;
}

// A call's two forms: after the library, and alone.
class TBodies {
 public:
  // The library string opens with a newline and ends with one, so the appended call lands on a
  // line of its own after the closing parentheses. Sending the whole form to a page that already
  // has the library makes no second one: the || in its first line keeps the existing object, and
  // with it the collected text and the highlights.
  explicit TBodies(const char* call) : m_Whole(std::string(kLibrary) + call), m_Alone(Short(call)) {}
  // The view points into this object's own strings, so it stays valid only as long as the TBodies
  // lives; the callers below keep theirs in statics that live until the process ends.
  std::string_view Get(bool withLibrary) const { return withLibrary ? m_Whole : m_Alone; }

 private:
  // Both forms are built eagerly in the constructor, so each body function holds one copy of the
  // library in m_Whole.
  std::string m_Whole, m_Alone;
};

}  // namespace

// The text arrives as a function argument and is coerced with String, so no part of it is ever
// spliced into the source. F.count runs search: an empty needle restores every wrapper and answers
// 0. A page never collected or changed since is read again, and a needle different from the last
// one clears the old wrappers first. The count is of non-overlapping matches, because each indexOf
// resumes at i + nd.length: "aa" in "aaaa" is found at 0 and 2, giving 2, not 3.
std::string_view FindCountBody(bool withLibrary) {
  // The C++ language makes this static's first-use initialisation happen once, so all four strings
  // of this TBodies are built by the first count call and reused after.
  static const TBodies bodies("return F.count(String(text));\n");
  // F.count ends with quiet(), taking its observer's pending records off the queue, so the next
  // call does not read the library's own work as a page change and collect the text again.
  return bodies.Get(withLibrary);
}

// The mark body also wraps the new current match when it is not wrapped yet, adding it to the
// matches already wrapped, then scrolls its first wrapper into view and lets follow choose the
// wrapped set again.
std::string_view FindMarkBody(bool withLibrary) {
  // n is 1-based and coerced with Number; any n outside 1..total makes the current match -1, so
  // none is current. With 5 matches, n = 3 selects index 2, while n = 0 or n = 6 selects none.
  // When the current match changes, the old one's wrappers are painted yellow and the new one's
  // blue, in place, without wrapping anything anew.
  static const TBodies bodies("return F.mark(String(text), Number(n));\n");
  // After mark, follow wraps every match when there are at most CAP (2000). Past that, it
  // binary-searches for the first match whose box is not wholly above the view, walks down and
  // then up, and takes the matches within one view height (NEAR) of the view, up to CAP and trying
  // at most 4 * CAP of them. Wrappers already made are kept while they lie within three view
  // heights (KEEP), up to 2 * CAP in all.
  return bodies.Get(withLibrary);
}

// Unlike the other calls, the tick does not queue behind a running or waiting call: while one is
// there, it answers 1 at once without running at all, so the real answer comes from a later tick.
std::string_view FindTickBody(bool withLibrary) {
  // F.tick answers 0 once the needle is empty and 1 while nothing has been collected. When the
  // page changed, or the window size did (a new width may wrap the text differently), it searches
  // again, but not sooner than max(500, 4 * collectCost) ms after the last collection: a
  // collection that took 300 ms waits 1200 ms. The current index is kept when it is still below
  // the new count. When only the scroll changed, it just runs follow.
  static const TBodies bodies("return F.tick();\n");
  // A tick answering 1 for an unchanged view and page does no DOM work beyond reading the scroll
  // and size and taking the observer's records.
  return bodies.Get(withLibrary);
}

// Clear is queued like count and mark, so it runs only after the calls made before it have
// answered or been given up.
std::string_view FindClearBody(bool withLibrary) {
  // F.clear restores every wrapped node. Where the page had changed a node's pieces, the wrappers
  // are unwrapped in place and their parents normalized, joining adjacent text nodes. It then
  // disconnects the observer and empties all state, needle, matches and current included, so the
  // next tick answers 0.
  static const TBodies bodies("return F.clear();\n");
  // A call that has had no turn for GIVE_UP (8000 ms) is rejected when the next call is queued;
  // the generation it bumps makes that call's collection throw at its next yield, so it writes
  // none of the shared state afterwards.
  return bodies.Get(withLibrary);
}

}  // namespace web::detail
