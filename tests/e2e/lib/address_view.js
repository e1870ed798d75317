"use strict";
// What the top bar's address field lets the person see of its address,
// measured in the bar page apart from the bar's own code: a hidden span in
// the field's font gives the width of the text up to the host's start and
// end, and the field's scroll and inner width say which part is in view.

// The body of a function run in the bar page (the test hooks' eval, or a
// page's evaluate): { value, host, hostStart, hostEnd, room } in CSS pixels
// from the field's visible left edge; host "" when the value has none.
const ADDRESS_VIEW_JS = `
  const field = document.getElementById("addr");
  const value = field.value;
  let host = "";
  try { host = new URL(value).host; } catch (_) {}
  const style = getComputedStyle(field);
  const span = document.createElement("span");
  span.style.cssText = "position:absolute;left:-10000px;top:0;white-space:pre";
  for (const part of ["fontFamily", "fontSize", "fontWeight", "fontStyle", "letterSpacing"]) span.style[part] = style[part];
  document.body.append(span);
  const width = (text) => { span.textContent = text; return span.getBoundingClientRect().width; };
  const at = host ? value.indexOf(host, value.indexOf("//")) : 0;
  const view = {
    value,
    host,
    hostStart: width(value.slice(0, at)) - field.scrollLeft,
    hostEnd: width(value.slice(0, at + host.length)) - field.scrollLeft,
    room: field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
  };
  span.remove();
  return view;
`;

// Whether the end of the host, where a site's own name is, can be read.
function hostEndInView(view) {
  return view.host !== "" && view.hostEnd > 0 && view.hostEnd <= view.room + 1;
}

module.exports = { ADDRESS_VIEW_JS, hostEndInView };
