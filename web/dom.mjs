// SPDX-License-Identifier: MIT
// The few helpers that every view builds its elements with.

export function el(tag, attributes, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes || {})) {
    if (key === 'class') node.className = value;
    else if (key === 'text') node.textContent = value;
    else node.setAttribute(key, value);
  }
  node.append(...children);
  return node;
}

// A name in Japanese is marked as such, for its reading and its font.
export function nameNode(text) {
  const node = el('span', { class: 'name', text });
  if (/[^\x00-\x7f]/.test(text)) node.lang = 'ja';
  return node;
}

// The programs' messages, each with its meaning below it.
export function messageList(shown, none) {
  return shown.length
    ? el('ul', { class: 'messages' }, ...shown.map(({ message, meaning }) => {
      const line = el('span', { class: 'text', text: message });
      if (/[^\x00-\x7f]/.test(message)) line.lang = 'ja';
      return el('li', {}, line, ...(meaning ? [el('span', { class: 'meaning', text: meaning })] : []));
    }))
    : el('p', { class: 'muted', text: none });
}

// A file input shown as a button with the page's own words beside it: the browser's
// "No file chosen" never stands beside them.
export function fileButton(id, label) {
  const input = el('input', { type: 'file', id, multiple: '', class: 'file-input' });
  return { input, nodes: [input, el('label', { for: id, class: 'file-button', text: label })] };
}

export const $ = (id) => document.getElementById(id);
