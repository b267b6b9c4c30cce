#pragma once

// The allocation tests replace the global operator new and its partners once,
// for the whole program, in replaced_new.cpp; these switches steer them.

// While true, every allocation of the standard library's news throws (and
// the non-throwing ones give null).
extern bool allocation_fails;

// 0: no single-object allocation without exceptions fails; n: the nth one
// from now fails, once.
extern int nothrow_new_failing_in;
