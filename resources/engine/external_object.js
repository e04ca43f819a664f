// window.external for page script: exactly the four calls, whatever their letter case. Each call
// only raises a DOM event; the isolated world below carries it to the program. References are
// taken before the page's own scripts run, so a page cannot bend them later.
(function () {
  'use strict';
  var names = ['nextnewexternal', 'nextnewpopup', 'userloggedon', 'userloggedoff'];
  var indexOf = Array.prototype.indexOf;
  var toLower = String.prototype.toLowerCase;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var EventCtor = Event;
  var doc = document;
  function known(prop) {
    return typeof prop === 'string' && indexOf.call(names, toLower.call(prop)) >= 0;
  }
  var external = new Proxy(Object.create(null), {
    get: function (target, prop) {
      if (!known(prop)) return undefined;
      var name = toLower.call(prop);
      return function () { dispatch.call(doc, new EventCtor('brisklet-external-' + name)); };
    },
    has: function (target, prop) { return known(prop); },
    set: function () { return true; },
    defineProperty: function () { return false; },
    deleteProperty: function () { return false; }
  });
  try {
    Object.defineProperty(window, 'external', {
      get: function () { return external; }, set: function () {},
      configurable: false, enumerable: true });
  } catch (e) {}
})();
