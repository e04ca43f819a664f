// alert, confirm and prompt in the page's own world, in every frame. The page may replace them
// (pages do, with dialogs of their own), but what they use is taken here, before any of the
// page's scripts run, so a page that bends the built-ins later changes nothing. They know no
// address and no secret: they hand the question to the program's isolated world of this
// document (dialog_asker.js) in a DOM event on a node of their own, and read its answer from
// that node once the event has returned.
(function () {
  'use strict';
  var apply = Reflect.apply;
  var doc = document;
  var createElement = Document.prototype.createElement;
  var setAttribute = Element.prototype.setAttribute;
  var getAttribute = Element.prototype.getAttribute;
  var hasAttribute = Element.prototype.hasAttribute;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var MouseEventType = MouseEvent;
  var toText = String;
  var slice = String.prototype.slice;
  var charAt = String.prototype.charAt;
  var define = Object.defineProperty;
  var engine = {alert: window.alert, confirm: window.confirm, prompt: window.prompt};
  var self = window;
  function text(value) {
    return value === undefined ? '' : apply(slice, toText(value), [0, @MOST@]);
  }
  // The answer: "1" and the typed text for OK, "0" for Cancel, "" when there is none, and
  // undefined when nobody heard the question (a document that has erased its listeners).
  function ask(kind, message, value) {
    var holder = apply(createElement, doc, ['span']);
    apply(setAttribute, holder, ['data-kind', kind]);
    apply(setAttribute, holder, ['data-message', message]);
    apply(setAttribute, holder, ['data-value', value]);
    apply(dispatch, doc, [new MouseEventType('brisklet-dialog', {__proto__: null, relatedTarget: holder})]);
    if (!apply(hasAttribute, holder, ['data-reply'])) return undefined;
    return apply(getAttribute, holder, ['data-reply']);
  }
  function accepted(answer) {
    return apply(charAt, answer, [0]) === '1';
  }
  var dialogs = {
    alert: function alert(message) {
      if (ask('alert', text(message), '') === undefined) apply(engine.alert, self, [message]);
    },
    confirm: function confirm(message) {
      var answer = ask('confirm', text(message), '');
      if (answer === undefined) return apply(engine.confirm, self, [message]);
      return accepted(answer);
    },
    prompt: function prompt(message, value) {
      var answer = ask('prompt', text(message), text(value));
      if (answer === undefined) return apply(engine.prompt, self, [message, value]);
      return accepted(answer) ? apply(slice, answer, [1]) : null;
    }
  };
  ['alert', 'confirm', 'prompt'].forEach(function (name) {
    try {
      define(self, name, {value: dialogs[name], writable: true, configurable: true,
                          enumerable: true});
    } catch (e) {}
  });
})();
