#include <cstdio>

// The converter is not written yet: it refuses every request, so a caller sees
// a clear failure instead of empty output.
int main()
{
    std::fputs("SVGConverter: conversion is not available in this build\n", stderr);
    return 2;
}
