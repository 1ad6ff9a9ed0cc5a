// Finds the zqk documents of this frame where the plug-in's browsers found
// them, <embed> and <object>, in the page and in its shadow roots, once the
// page is parsed and also those a script adds or changes later; hands each
// to the background once per page load, and shows in each document's place
// what became of it. It starts before the page does, so that it can always
// answer for the documents the browser fetches. It learns of an element that
// may be a zqk document (NPZQK.candidates) from the extension's stylesheet
// (finder.css), which the browser puts in this frame before the page's own
// and which starts an animation on each one the page shows (in Chromium, in
// the page's own tree only); from page_world.js for those in a shadow root a
// script attached, and from its own listener, with a stylesheet of the same
// rule in Chromium, for those in a root the parser made; and from the
// background for those the server's type makes documents. It watches only those elements' own attributes and
// children, and, for a zqk document, the parent that holds its place, and it
// holds the page's elements only weakly: a page without zqk documents costs
// it nothing, and what a page drops goes, its documents' places with it.
"use strict";

(() => {
  const api = globalThis.browser ?? globalThis.chrome;
  const place = NPZqkPlace();
  // A frame without an address of its own (about:blank, about:srcdoc) is
  // of the site it inherits from the frame that made it.
  const page = location.protocol === "about:" ? self.origin : location.href;
  let site = null;
  let siteName = null;
  try {
    site = NPZQK.siteOf(page);
    siteName = NPZQK.siteName(site);
  } catch {
    return; // of no site (an opaque origin): no document here is handed
  }
  const documents = new Map(); // "url\0uid" -> {zqk, places, state}, this page load's
  const byId = new Map(); // the background's name for a document -> the same
  const shown = new WeakMap(); // element -> {key, spot, held}: where it stands, and its WeakRef in its entry's places
  const known = new WeakSet(); // the elements watched for changes
  const roots = new WeakSet(); // the shadow roots listened to from here
  const served = new Set(); // untyped addresses the server answered as zqk documents
  let toHand = [];

  // An attribute by its name without case, as the plug-in read them.
  function attribute(element, name) {
    for (const { name: given, value } of element.attributes) {
      if (given.toLowerCase() === name) return value;
    }
    return null;
  }

  // The page's attributes, then an <object>'s <param> children: the browser
  // handed the plug-in both, in this order.
  function pageAttributes(element) {
    const pairs = [...element.attributes].map(({ name, value }) => [name, value]);
    if (element.localName === "object") {
      for (const param of element.querySelectorAll(":scope > param")) {
        pairs.push([attribute(param, "name") ?? "", attribute(param, "value") ?? ""]);
      }
    }
    return pairs;
  }

  // The address an <embed> (src) or an <object> (data) names, or null.
  function addressOf(element) {
    const source = attribute(element, element.localName === "object" ? "data" : "src");
    if (source === null || source.trim() === "") return null;
    try {
      return new URL(source, element.baseURI);
    } catch {
      return null;
    }
  }

  function documentOf(element) {
    const url = addressOf(element);
    if (url === null) return null;
    const type = attribute(element, "type");
    // The type the page gives, else the address's ending, else the server's type.
    const zqk = type !== null && type.trim() !== "" ? NPZQK.isZqkType(type)
                                                     : url.pathname.toLowerCase().endsWith(".zqk") || served.has(url.href);
    const plain = zqk && NPZQK.mayHand(page, url.href) ? NPZQK.plainUrl(url.href) : null;
    if (plain === null) return null;
    let uid = "";
    let winclose = false;
    for (const [name, value] of pageAttributes(element)) {
      const key = name.toLowerCase();
      if (key === "winclose" && value.toLowerCase() === "yes") winclose = true;
      if (key === "uid" && value !== "") uid = value;
    }
    return { url: plain, uid, winclose };
  }

  // An <embed> or <object> inside an <object> that is a zqk document itself
  // is that object's fallback: the browser would not have shown it.
  function isFallback(element) {
    const outer = element.parentElement?.closest("object");
    return outer != null && documentOf(outer) !== null;
  }

  // The user's click in a document's place: asks for it, or opens the held ones.
  function act(entry) {
    const message = entry.state.status === "held" ? { kind: "release" } : { kind: "ask", documents: [entry.zqk] };
    api.runtime.sendMessage(message).catch(() => {});
  }

  // The document this element names, known from now on, and handed once.
  // Its places are held through their elements (shown), so that a place the
  // page removed goes with it.
  function entryFor(zqk) {
    const key = `${zqk.url}\0${zqk.uid}`;
    let entry = documents.get(key);
    if (entry === undefined) {
      entry = { zqk: { ...zqk, id: documents.size + 1 }, places: new Set(), state: { status: "waiting" } };
      documents.set(key, entry);
      byId.set(entry.zqk.id, entry);
      toHand.push(entry.zqk);
    }
    return { key, entry };
  }

  function withdraw(element) {
    const was = shown.get(element);
    if (was === undefined) return;
    was.spot.remove();
    documents.get(was.key).places.delete(was.held);
    shown.delete(element);
  }

  function consider(element) {
    if (!element.isConnected) {
      withdraw(element);
      return;
    }
    const zqk = documentOf(element);
    if (zqk === null || isFallback(element)) {
      withdraw(element);
      return;
    }
    const { key, entry } = entryFor(zqk);
    if (shown.get(element)?.key === key) return;
    withdraw(element);
    // A document on another computer's share is named by that computer.
    const from = NPZQK.siteName(NPZQK.sourceOf(site, zqk.url));
    const spot = place.placeFor(element, { ...entry.zqk, siteName: from }, () => act(entry));
    spot.show(entry.state);
    const held = new WeakRef(spot);
    entry.places.add(held);
    shown.set(element, { key, spot, held });
    removed.observe(element.parentNode, { childList: true });
  }

  function hand() {
    if (toHand.length === 0) return;
    api.runtime.sendMessage({ kind: "documents", documents: toHand }).catch(() => {});
    toHand = [];
  }

  // Each element's attributes that name a document, and an <object>'s
  // <param> children; and the parent of each that has a place, which loses it.
  const changed = new MutationObserver((records) => {
    for (const record of records) consider(record.target);
    hand();
  });
  const removed = new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.removedNodes) withdraw(node);
    }
  });

  function isKind(node) {
    return node instanceof Element && (node.localName === "embed" || node.localName === "object");
  }

  function take(element) {
    if (!known.has(element)) {
      known.add(element);
      changed.observe(element, { attributes: true, attributeFilter: ["src", "data", "type"],
                                 childList: element.localName === "object" });
    }
    consider(element);
  }

  function shadowOf(element) {
    return api.dom?.openOrClosedShadowRoot(element) ?? element.openOrClosedShadowRoot ?? null;
  }

  // Each element of a tree and of the shadow roots in it, however deep; and each shadow root met.
  function within(tree, onElement, onRoot = () => {}) {
    for (const element of tree.querySelectorAll("*")) {
      onElement(element);
      const root = shadowOf(element);
      if (root === null) continue;
      onRoot(root);
      within(root, onElement, onRoot);
    }
  }

  // What a tree holds that may be a document; and each shadow root in it, to onRoot.
  function search(tree, onRoot) {
    within(tree, (element) => {
      if (element.matches(NPZQK.candidates)) take(element);
    }, onRoot);
  }

  // What the stylesheet's animation or page_world.js tells: an element, or
  // the host whose shadow roots hold it.
  function found(event) {
    if (event.animationName !== undefined && event.animationName !== "npzqk-found") return;
    const told = event.relatedTarget ?? event.target;
    const root = told instanceof Element ? shadowOf(told) : null;
    if (isKind(told) && told.matches(NPZQK.candidates)) take(told);
    else if (root !== null) search(root);
    hand();
  }

  function listen() {
    document.addEventListener("npzqk-found", found);
    document.addEventListener("animationstart", found, true);
  }

  // A shadow root the page's parser made (a declarative one), which
  // page_world.js, knowing only those a script attaches, does not listen to:
  // listened to from here, and, where the browser applies the extension's
  // stylesheet in the page's own tree only, given one of the same rules. The
  // roots a script attached that are met here are listened to twice, which
  // costs nothing until a document shows.
  let finder = null;
  function watchRoot(root) {
    if (roots.has(root)) return;
    roots.add(root);
    root.addEventListener("animationstart", found, true);
    if (NPZQK.gecko) return;
    try {
      if (finder === null) {
        finder = new CSSStyleSheet();
        finder.replaceSync(NPZQK.finderStyle);
      }
      root.adoptedStyleSheets = [...root.adoptedStyleSheets, finder];
    } catch {
      // a root that takes no stylesheet of this document's
    }
  }

  // The parsed page's shadow roots that no script attached (declarative
  // ones), looked for among its elements a few at a time while it is idle,
  // and searched.
  function sweepParsed() {
    const elements = document.querySelectorAll("*");
    const later = globalThis.requestIdleCallback ?? ((then) => setTimeout(() => then({ timeRemaining: () => 5 })));
    let next = 0;
    const some = (idle) => {
      while (next < elements.length && idle.timeRemaining() > 0) {
        const root = shadowOf(elements[next++]);
        if (root === null || roots.has(root)) continue;
        watchRoot(root);
        search(root, watchRoot);
      }
      hand();
      if (next < elements.length) later(some);
    };
    later(some);
  }

  // The elements that name this address, in the page and its shadow roots.
  function elementsAt(url) {
    const at = [];
    within(document, (element) => {
      if (isKind(element) && addressOf(element)?.href === url) at.push(element);
    });
    return at;
  }

  listen();
  // A page's document.open() (a blank frame it writes into) takes away every
  // listener of the document, the script's too: listening again, and the
  // documents it has written by then taken.
  new MutationObserver(() => {
    listen();
    for (const element of document.querySelectorAll(NPZQK.candidates)) take(element);
    hand();
  }).observe(document, { childList: true });

  // Once parsed, the page's documents; then, once it has loaded and while it
  // is idle, its declarative shadow roots'.
  function start() {
    for (const element of document.querySelectorAll(NPZQK.candidates)) take(element);
    hand();
    if (document.readyState === "complete") sweepParsed();
    else window.addEventListener("load", sweepParsed, { once: true });
  }

  // What became of a document: in each of its places, and the window it
  // asked to close once it opened.
  function showState(id, state) {
    const entry = byId.get(id);
    // The same state again changes nothing: its place keeps its button, and the focus.
    if (entry === undefined || JSON.stringify(entry.state) === JSON.stringify(state)) return;
    entry.state = state;
    for (const held of entry.places) held.deref()?.show(state);
    if (state.status === "opened" && entry.zqk.winclose) window.top.close();
  }

  api.runtime.onMessage.addListener((message, sender, sendResponse) => {
    if (message.kind === "state") showState(message.id, message.state);
    // The background asks whether a download of this address is the fetch
    // of one of this frame's documents, rather than a page of its own.
    if (message.kind === "embeds" && elementsAt(message.url).length > 0) sendResponse(true);
    // The server answered an untyped <embed> or <object> of this frame as a zqk document.
    if (message.kind === "served") {
      served.add(message.url);
      for (const element of elementsAt(message.url)) take(element);
      hand();
      sendResponse(true);
    }
    if (window !== window.top) return undefined;
    // A notice's action: the held documents open, the waiting ones are asked for.
    if (message.kind === "notice") {
      const kind = message.state.status === "held" ? "release" : "recall";
      place.notice(message.state, { ...message.document, siteName },
                   () => api.runtime.sendMessage({ kind }).catch(() => {}));
    }
    // The background asks whether this tab shows a page (a blank one is none).
    if (message.kind === "ping" && location.protocol !== "about:") sendResponse(true);
    return undefined;
  });

  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", start, { once: true });
  } else {
    start();
  }
})();
