// Runs in the page's own world, before the page does, and tells the
// extension's script in this frame (content.js) of what it cannot learn for
// itself: an element that may be a zqk document in a shadow root that a
// script attaches. In the page's own tree, and in Firefox inside every shadow
// root, the extension's stylesheet starts an animation on each such element
// the page shows, whose start is the news; its event stays in the root, so
// each root a script attaches is listened to here. Chromium applies that
// stylesheet in the page's own tree only: each such root adopts one of the
// same rules, kept last whatever the page adopts. A listener and a stylesheet
// cost the page nothing until such an element shows. What it tells is an
// event at the document that names the element, as the browser retargets it:
// the host in the page's tree that holds it, whose shadow roots content.js
// then searches. It keeps nothing of the page. A page that fakes one only has
// content.js look at an element of its own; one that stops them or takes the
// stylesheet away only hides its own documents.
"use strict";

(() => {
  const attach = Element.prototype.attachShadow;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const adopted = Object.getOwnPropertyDescriptor(ShadowRoot.prototype, "adoptedStyleSheets");
  const { includes, push } = Array.prototype;
  const Told = MouseEvent;
  const pageDocument = document;
  const stylesReachRoots = "mozInnerScreenX" in globalThis; // Gecko applies user stylesheets in shadow roots

  // The extension's stylesheet (finder.css, and zqk.js's NPZQK.finderStyle,
  // which this world cannot load), here as the page's own: important, and as specific as an
  // element's own style, so that no rule of the root's stops it.
  const finder = new CSSStyleSheet();
  finder.replaceSync(`@keyframes npzqk-found { from { --npzqk-found: 1; } }
embed:is([type*='zqk' i], [src*='.zqk' i]):not(#n#n#n#n#n),
object:is([type*='zqk' i], [data*='.zqk' i]):not(#n#n#n#n#n) {
  animation: npzqk-found 1ms !important;
}`);

  function started(event) {
    if (event.animationName === "npzqk-found") {
      Reflect.apply(dispatch, pageDocument, [new Told("npzqk-found", { relatedTarget: event.target })]);
    }
  }

  // The finder's stylesheet among the root's, whatever the page sets.
  function adopt(root) {
    try {
      const sheets = Reflect.apply(adopted.get, root, []);
      if (!Reflect.apply(includes, sheets, [finder])) Reflect.apply(push, sheets, [finder]);
    } catch {
      // a root of another document, which cannot adopt this one's stylesheet
    }
  }

  function watch(root) {
    Reflect.apply(listen, root, ["animationstart", started]);
    if (!stylesReachRoots) adopt(root);
  }

  if (!stylesReachRoots) {
    Object.defineProperty(ShadowRoot.prototype, "adoptedStyleSheets", {
      ...adopted,
      set(sheets) {
        Reflect.apply(adopted.set, this, [sheets]);
        adopt(this);
      },
    });
  }

  Element.prototype.attachShadow = new Proxy(attach, {
    apply(target, host, given) {
      const root = Reflect.apply(target, host, given);
      watch(root);
      return root;
    },
  });
})();
