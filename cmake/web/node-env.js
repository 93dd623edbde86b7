// Runs around a node-targeted test program: getenv sees the process environment (the asset
// archive's path among it), as it does natively, and the process ends with main's status once main
// returns. Static destructors are skipped, as a statically linked oneTBB cannot be torn down after
// its users in a defined order.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (typeof process === 'object' && process.env) Object.assign(ENV, process.env);
});
Module['postRun'] = Module['postRun'] || [];
Module['postRun'].push(function () {
  if (typeof process === 'object') process.exit(EXITSTATUS);
});
