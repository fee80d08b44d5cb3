// Nothing of its own: the target that owns the test programs' precompiled
// header needs one source to compile it with.
