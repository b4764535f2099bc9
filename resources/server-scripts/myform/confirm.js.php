<?php
// Script of the confirmation snippet of a form on the hosting service: the
// page that embeds the snippet loads it, and it puts the confirmation page
// (confirm.php beside this file) in a frame right after its script element.
header('Content-Type: application/javascript; charset=utf-8');
header('Cache-Control: no-store');
?>
(function () {
  'use strict';
  var script = document.currentScript;
  if (!script || !script.src || !script.parentNode) { return; }
  var frame = document.createElement('iframe');
  frame.src = script.src.replace(/confirm\.js\.php(\?.*)?$/, 'confirm.php');
  frame.title = 'Confirmation';
  frame.style.cssText = 'border:none;width:100%;min-height:320px;';
  script.parentNode.insertBefore(frame, script.nextSibling);
}());
