// Dialogs nobody has opened yet stay inert markup: the build wraps each deferred part in
// <template data-part="NAME"> (<!--@part NAME.html--> in the frame), and the part becomes elements
// where its template stands the first time something opens it or looks up its elements. A saved
// page file carries the templates not yet made, so it makes them the same way.

// Makes the part NAME if it is still a template; once made, a call costs one lookup.
export function ensurePart(name) {
  const t = document.querySelector('template[data-part="' + name + '"]');
  if (t) t.replaceWith(document.importNode(t.content, true));
}
