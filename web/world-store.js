// The player's worlds in the browser's storage (IndexedDB): a list of
// {id, name, seed, lastPlayed, size} and each world's file bytes. Every
// world is its own record, so a write touches one world only and two tabs
// playing two worlds never undo each other's saves.
'use strict';

const WorldStore = (() => {
  const DATABASE = 'brixland-worlds';
  const LIST = 'worlds';
  const FILES = 'files';
  const META = 'meta';

  let opened = null;

  function open() {
    if (!opened) {
      opened = new Promise((resolve, reject) => {
        const request = indexedDB.open(DATABASE, 1);
        request.onupgradeneeded = () => {
          const db = request.result;
          db.createObjectStore(LIST, {keyPath: 'id'});
          db.createObjectStore(FILES);
          db.createObjectStore(META);
        };
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    }
    return opened;
  }

  // Runs fn(stores) in one transaction; resolves with what fn left in
  // `result` once the transaction has committed.
  async function transaction(names, mode, fn) {
    const db = await open();
    return new Promise((resolve, reject) => {
      const options = mode === 'readwrite' ? {durability: 'strict'} : undefined;
      const tx = db.transaction(names, mode, options);
      const box = {result: undefined};
      const stores = Object.fromEntries(names.map((name) => [name, tx.objectStore(name)]));
      fn(stores, box);
      tx.oncomplete = () => resolve(box.result);
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error || new Error('the browser ended the write'));
    });
  }

  function list() {
    return transaction([LIST], 'readonly', (s, box) => {
      const request = s[LIST].getAll();
      request.onsuccess = () => {
        box.result = request.result.sort((a, b) => b.lastPlayed - a.lastPlayed);
      };
    });
  }

  // The record under key in one store, or undefined.
  function readOne(store, key) {
    return transaction([store], 'readonly', (s, box) => {
      const request = s[store].get(key);
      request.onsuccess = () => {
        box.result = request.result;
      };
    });
  }

  function get(id) {
    return readOne(LIST, id);
  }

  function bytes(id) {
    return readOne(FILES, id);
  }

  // Writes a world's entry and, when given, its file, in one transaction.
  function put(entry, fileBytes) {
    return transaction([LIST, FILES], 'readwrite', (s) => {
      s[LIST].put(entry);
      if (fileBytes) {
        s[FILES].put(fileBytes, entry.id);
      }
    });
  }

  function remove(id) {
    return transaction([LIST, FILES], 'readwrite', (s) => {
      s[LIST].delete(id);
      s[FILES].delete(id);
    });
  }

  function meta(key) {
    return readOne(META, key);
  }

  function setMeta(key, value) {
    return transaction([META], 'readwrite', (s) => s[META].put(value, key));
  }

  function newId() {
    return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
  }

  return {list, get, bytes, put, remove, meta, setMeta, newId};
})();
