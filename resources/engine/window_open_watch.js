// A page not of the DMS host gets no window without a user's gesture: the engine refuses it before
// anything is made for it, and window.open returns null. The page is not told, so its main world
// raises a DOM event for each such null, for the isolated world below to count. A page can hide
// its refusals from the count or add some of its own; it can never get a window this way.
(function () {
  'use strict';
  var open = window.open;
  if (typeof open !== 'function') return;
  var apply = Reflect.apply;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var EventCtor = Event;
  var doc = document;
  var self = window;
  var activation = navigator.userActivation;
  var described = typeof UserActivation === 'function' &&
      Object.getOwnPropertyDescriptor(UserActivation.prototype, 'isActive');
  var isActive = described && described.get;
  function openWindow() {
    // The user's activation is used up by the first window it opens.
    var active = !activation || !isActive || apply(isActive, activation, []);
    var opened = apply(open, this == null ? self : this, arguments);
    if (!opened && !active) dispatch.call(doc, new EventCtor('brisklet-window-refused'));
    return opened;
  }
  try {
    Object.defineProperty(openWindow, 'name', {value: 'open'});
    self.open = openWindow;
  } catch (e) {}
})();
