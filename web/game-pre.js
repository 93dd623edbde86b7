// Runs before the game's main(): mounts the stored settings' folder on IndexedDB and waits for its
// contents, so the purse and the settings of the last visit are there when the game reads them.
// The file store calls Module.syncStoredFiles after every write to save the folder back.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdirTree('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('stored-settings');
  FS.syncfs(true, function (error) {
    if (error) console.warn(`stored settings: cannot read the browser's storage (${error})`);
    try { FS.mkdirTree('/data/voxel-demolition'); } catch (e) { /* already there */ }
    removeRunDependency('stored-settings');
  });
});

(function () {
  let syncing = false;
  let again = false;
  // One write-back at a time; a write during one asks for another after it.
  Module.syncStoredFiles = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) console.warn(`stored settings: cannot save to the browser's storage (${error})`);
      if (again) { again = false; Module.syncStoredFiles(); }
    });
  };
})();
