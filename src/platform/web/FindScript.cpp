#include "platform/web/FindScript.h"

#include <string>

namespace web::detail {

namespace {

// Made once per document on the world's own global. A match is a case-insensitive occurrence in
// the rendered text of the top document: text nodes in document order, skipping elements whose
// text is not shown; a new block starts a new line, so a match never joins two paragraphs.
constexpr char kLibrary[] = R"JS(
const F = globalThis.__findBar || (globalThis.__findBar = (() => {
  const SKIP = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'TEXTAREA', 'SELECT', 'OPTION',
                        'TITLE', 'SVG', 'MATH', 'HEAD', 'IFRAME', 'OBJECT', 'EMBED', 'CANVAS',
                        'VIDEO', 'AUDIO']);
  let doc = null;
  let records = [];  // {font, b, m: match number from 0, current}, in document order
  let lastText = '', lastTotal = 0;
  function own() {
    if (doc !== document) { doc = document; records = []; lastText = ''; }
  }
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
  function collect() {
    const nodes = [], starts = [], lens = [], parts = [];
    const root = document.body || document.documentElement;
    if (!root) return { nodes, starts, lens, text: '' };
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
    let len = 0, last;
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const data = n.data;
      if (!data.length) continue;
      const inf = infoOf(n.parentElement);
      if (!inf.rendered) continue;
      if (nodes.length && inf.block !== last) { parts.push('\n'); len += 1; }
      last = inf.block;
      nodes.push(n); starts.push(len); lens.push(data.length); parts.push(data);
      len += data.length;
    }
    return { nodes, starts, lens, text: parts.join('') };
  }
  function matches(text, needle) {
    const out = [];
    if (!needle.length) return out;
    const hay = lower(text), nd = lower(needle);
    for (let i = hay.indexOf(nd); i >= 0; i = hay.indexOf(nd, i + nd.length)) out.push(i);
    return out;
  }
  function nodeAt(starts, pos) {
    let lo = 0, hi = starts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (starts[mid] <= pos) lo = mid; else hi = mid - 1;
    }
    return lo;
  }
  function paint(el, current) {
    el.style.setProperty('color', '#FF0000', 'important');
    el.style.setProperty('background-color', current ? 'blue' : 'yellow', 'important');
  }
  function wrap(t, current) {
    const font = document.createElement('font');
    const b = document.createElement('b');
    font.setAttribute('color', '#FF0000');
    paint(font, current);
    paint(b, current);
    b.style.setProperty('font-weight', 'bold', 'important');
    t.parentNode.insertBefore(font, t);
    font.appendChild(b);
    b.appendChild(t);
    return { font, b };
  }
  function clear() {
    own();
    const parents = new Set();
    for (let i = records.length - 1; i >= 0; --i) {
      const { font, b } = records[i];
      const p = font.parentNode;
      // A wrapper the page removed (or moved out of the document) is left alone.
      if (!p || !font.isConnected) continue;
      if (b.parentNode === font) {
        while (b.firstChild) p.insertBefore(b.firstChild, font);
        font.removeChild(b);
      }
      while (font.firstChild) p.insertBefore(font.firstChild, font);
      p.removeChild(font);
      parents.add(p);
    }
    records = [];
    lastText = '';
    for (const p of parents) if (p.isConnected) p.normalize();
    return 0;
  }
  function count(text) {
    own();
    return matches(collect().text, text).length;
  }
  // The highlights of the last mark still stand for text: the same matches, each wrapper in
  // place and holding its piece of the match.
  function standing(text, total) {
    if (!records.length || lastText !== lower(text) || lastTotal !== total) return false;
    const pieces = new Array(total).fill('');
    for (const r of records) {
      if (!r.font.isConnected || r.b.parentNode !== r.font || r.m >= total) return false;
      pieces[r.m] += r.b.textContent;
    }
    return pieces.every((p) => lower(p) === lastText);
  }
  function mark(text, n) {
    own();
    // Another match of the same text: only the colours change, so the page needs no new layout.
    if (records.length && lastText === lower(text)) {
      const found = matches(collect().text, text);
      if (standing(text, found.length)) {
        let current = null;
        for (const r of records) {
          const isCurrent = r.m + 1 === n;
          if (isCurrent !== r.current) { paint(r.font, isCurrent); paint(r.b, isCurrent); r.current = isCurrent; }
          if (isCurrent && !current) current = r.font;
        }
        if (current) current.scrollIntoView(false);
        return found.length;
      }
    }
    clear();
    const c = collect();
    const found = matches(c.text, text);
    const L = text.length;
    const made = [];
    let current = null;
    // Last match first: splitting a text node never moves the offsets of earlier matches.
    for (let m = found.length - 1; m >= 0; --m) {
      const s = found[m], e = s + L, isCurrent = m + 1 === n;
      let k = nodeAt(c.starts, s);
      const pieces = [];
      for (; k < c.nodes.length && c.starts[k] < e; ++k) {
        const a = Math.max(s, c.starts[k]) - c.starts[k];
        const z = Math.min(e, c.starts[k] + c.lens[k]) - c.starts[k];
        if (z > a) pieces.push([c.nodes[k], a, z]);
      }
      for (let p = pieces.length - 1; p >= 0; --p) {
        let [t, a, z] = pieces[p];
        if (z < t.data.length) t.splitText(z);
        if (a > 0) t = t.splitText(a);
        const r = wrap(t, isCurrent);
        r.m = m;
        r.current = isCurrent;
        made.push(r);
        if (isCurrent) current = r.font;
      }
    }
    made.reverse();
    records = made;
    lastText = lower(text);
    lastTotal = found.length;
    if (current) current.scrollIntoView(false);
    return found.length;
  }
  return { count, mark, clear };
})());
)JS";

}  // namespace

std::string_view FindCountBody() {
  static const std::string body = std::string(kLibrary) + "return F.count(String(text));\n";
  return body;
}

std::string_view FindMarkBody() {
  static const std::string body = std::string(kLibrary) + "return F.mark(String(text), Number(n));\n";
  return body;
}

std::string_view FindClearBody() {
  static const std::string body = std::string(kLibrary) + "return F.clear();\n";
  return body;
}

}  // namespace web::detail
