// Runs before the game's main(): mounts the stored settings' folder on IndexedDB and waits for its
// contents, so the purse and the settings of the last visit are there when the game reads them.
// The file store syncs the folder back after every write.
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
