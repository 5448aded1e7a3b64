// The scripts of the Markdown preview page that are more than one line,
// each a run of whole statements that the page builder (PreviewPage.cpp)
// puts into the page's one inline script, in page order. They share that
// script's globals: `raw` (the Markdown), `md` (markdown-it), `mermaid`, and
// the functions defined here.
#pragma once

#include <string_view>

namespace chartnotes::scripts {

// Stands in for Mermaid until its first run: initialize keeps the
// configuration; the first run imports the module the head announces for
// preloading, initialises it with that configuration and runs it; later runs
// reuse the one import. A failed import rejects every run.
constexpr std::string_view kLazyMermaid = R"js(var mermaid = (function () {
  var config = null;
  var loading = null;
  function load() {
    if (!loading) {
      var link = document.querySelector('head link[rel="modulepreload"]');
      loading = (link ? import(link.href) : Promise.reject(new Error('no Mermaid module')))
        .then(function (module) {
          var api = module.default;
          if (config) api.initialize(config);
          return api;
        });
    }
    return loading;
  }
  return {
    initialize: function (options) { config = options; },
    run: function (options) {
      return load().then(function (api) { return api.run(options); });
    }
  };
})();
)js";

// Marks every top-level block that has source lines with "data-ls" and
// "data-le"; fenced and indented code get them on their <pre>.
constexpr std::string_view kSourceLines = R"js((function () {
  var renderToken = md.renderer.renderToken;
  md.renderer.renderToken = function (tokens, idx, options) {
    var token = tokens[idx];
    if (token.level === 0 && token.map) {
      token.attrSet('data-ls', String(token.map[0]));
      token.attrSet('data-le', String(token.map[1]));
    }
    return renderToken.call(this, tokens, idx, options);
  };
  ['fence', 'code_block'].forEach(function (name) {
    var rule = md.renderer.rules[name];
    md.renderer.rules[name] = function (tokens, idx, options, env, self) {
      var html = rule(tokens, idx, options, env, self);
      var token = tokens[idx];
      if (token.level === 0 && token.map && html.lastIndexOf('<pre', 0) === 0) {
        html = '<pre data-ls="' + token.map[0] + '" data-le="' + token.map[1] + '"' + html.slice(4);
      }
      return html;
    };
  });
})();
)js";

// Renders `raw` into the content element: heading ids, links without a
// scheme that start with a dotted host and a path made web addresses, and
// Mermaid code blocks made diagram containers.
constexpr std::string_view kRenderDom = R"js(function kivRenderDom() {
  var content = document.getElementById('content');
  content.innerHTML = md.render(raw);
  var given = new Set();
  content.querySelectorAll('h1, h2, h3, h4, h5, h6').forEach(function (heading) {
    var slug = heading.textContent.toLowerCase().trim()
      .replace(/[^\p{L}\p{N}\s-]/gu, '').replace(/\s+/g, '-');
    var id = slug;
    for (var n = 1; given.has(id); n++) id = slug + '-' + n;
    given.add(id);
    heading.id = id;
  });
  content.querySelectorAll('a[href]').forEach(function (link) {
    var href = link.getAttribute('href');
    if (href === '' || /^[#\/]/.test(href) || /^[a-z][a-z0-9+.\-]*:/i.test(href)) return;
    if (/^[^\/\s]+\.[^\/\s]+\//.test(href)) link.setAttribute('href', 'https://' + href);
  });
  content.querySelectorAll('code.language-mermaid').forEach(function (code) {
    var block = code.parentElement || code;
    var diagram = document.createElement('div');
    diagram.className = 'mermaid';
    diagram.textContent = code.textContent;
    ['data-ls', 'data-le'].forEach(function (name) {
      if (block !== code && block.hasAttribute(name)) diagram.setAttribute(name, block.getAttribute(name));
    });
    if (block.parentNode) block.parentNode.replaceChild(diagram, block);
  });
}
)js";

// Posts m to the application through the first bridge the page has.
constexpr std::string_view kPost = R"js(function kivPost(m) {
  try {
    if (window.chrome && window.chrome.webview) {
      window.chrome.webview.postMessage(m);
    } else if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kiv) {
      window.webkit.messageHandlers.kiv.postMessage(m);
    }
  } catch (e) {}
}
)js";

// The in-place block editor: a double click on a block opens a text area
// with its source lines; saving splices the text into `raw`, renders again
// and posts the edit. Brackets every edit with edit-begin and edit-end.
constexpr std::string_view kBlockEditor = R"js(var kivEdit = null;
var kivLastClose = 0;
var kivReopenGuardMs = 400;

function kivSize(area) {
  area.style.height = 'auto';
  area.style.height = (area.scrollHeight + 2) + 'px';
}

function kivOccurrences(text, part) {
  var count = 0;
  for (var at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + part.length)) count++;
  return count;
}

function kivOpen(element) {
  var ls = parseInt(element.getAttribute('data-ls'), 10);
  var le = parseInt(element.getAttribute('data-le'), 10);
  var lines = raw.split('\n');
  if (isNaN(ls) || isNaN(le) || ls < 0 || ls >= le || le > lines.length) return;
  var source = lines.slice(ls, le).join('\n');
  var selection = window.getSelection();
  var picked = selection ? selection.toString().trim() : '';
  var before = 0;
  if (picked && selection.anchorNode && element.contains(selection.anchorNode)) {
    var range = document.createRange();
    range.selectNodeContents(element);
    range.setEnd(selection.anchorNode, selection.anchorOffset);
    before = kivOccurrences(range.toString(), picked);
  }
  var area = document.createElement('textarea');
  area.className = 'kiv-block-edit';
  area.value = source;
  element.parentNode.replaceChild(area, element);
  kivEdit = { element: element, area: area, ls: ls, le: le, start: source };
  kivSize(area);
  area.focus();
  var at = picked ? source.indexOf(picked) : -1;
  for (var i = 0; i < before && at >= 0; i++) at = source.indexOf(picked, at + picked.length);
  if (at >= 0) {
    area.setSelectionRange(at, at + picked.length);
  } else {
    area.setSelectionRange(source.length, source.length);
  }
  area.addEventListener('input', function () { kivSize(area); });
  area.addEventListener('keydown', kivKey);
  area.addEventListener('blur', function () { kivClose(true); });
  kivPost('kiv:edit-begin');
}

function kivKey(event) {
  var command = event.ctrlKey || event.metaKey;
  var key = event.key;
  if (key === 'Escape') {
    kivClose(false);
  } else if (key === 'Enter' && command) {
    kivClose(true);
  } else if ((key === 'z' || key === 'Z') && command) {
    document.execCommand(event.shiftKey ? 'redo' : 'undo');
  } else if ((key === 'y' || key === 'Y') && event.ctrlKey) {
    document.execCommand('redo');
  } else {
    return;
  }
  event.preventDefault();
}

function kivBlank(line) { return /^[ \t\r\n]*$/.test(line); }

// source with its lines ls to le-1 replaced by text; an emptied block takes
// the blank lines after it along, or those before it when it is the last.
function kivSplice(source, ls, le, text) {
  var starts = [0];
  for (var i = 0; i < source.length; i++) if (source.charCodeAt(i) === 10) starts.push(i + 1);
  function lineStart(line) { return line < starts.length ? starts[line] : source.length; }
  function lineAt(start) {
    var next = source.indexOf('\n', start);
    return next < 0 ? source.length : next + 1;
  }
  var begin = lineStart(ls);
  var end = lineStart(le);
  var replacement = '';
  if (/[^ \t\r\n]/.test(text)) {
    replacement = text;
    if (end > begin && source.charCodeAt(end - 1) === 10) replacement += '\n';
  } else {
    while (end < source.length && kivBlank(source.slice(end, lineAt(end)))) end = lineAt(end);
    if (end >= source.length) {
      while (begin > 0) {
        var previous = begin >= 2 ? source.lastIndexOf('\n', begin - 2) + 1 : 0;
        if (!kivBlank(source.slice(previous, begin))) break;
        begin = previous;
      }
    }
  }
  return source.slice(0, begin) + replacement + source.slice(end);
}

function kivRender() {
  var y = window.scrollY;
  var restore = function () { window.scrollTo(window.scrollX, y); };
  kivRenderDom();
  restore();
  mermaid.run().then(restore, restore);
}

function kivClose(save) {
  if (!kivEdit) return;
  var edit = kivEdit;
  kivEdit = null;
  kivLastClose = Date.now();
  var text = edit.area.value;
  if (!save || text === edit.start) {
    if (edit.area.parentNode) edit.area.parentNode.replaceChild(edit.element, edit.area);
    kivPost('kiv:edit-end');
    return;
  }
  raw = kivSplice(raw, edit.ls, edit.le, text);
  kivRender();
  kivPost({ t: 'edit', ls: edit.ls, le: edit.le, text: text });
  kivPost('kiv:edit-end');
}

document.addEventListener('dblclick', function (event) {
  if (kivEdit || Date.now() - kivLastClose < kivReopenGuardMs) return;
  var element = event.target instanceof Element ? event.target.closest('[data-ls]') : null;
  if (element) kivOpen(element);
});
)js";

// Copies the page's selection as plain text only.
constexpr std::string_view kCopyPlainText = R"js(document.addEventListener('copy', function (event) {
  if (event.target instanceof HTMLTextAreaElement) return;
  var selection = window.getSelection();
  if (!selection || selection.isCollapsed || !event.clipboardData) return;
  var text = selection.toString();
  if (!text) return;
  event.clipboardData.setData('text/plain', text);
  event.preventDefault();
});
)js";

}  // namespace chartnotes::scripts
