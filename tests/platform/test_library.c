/* A tiny shared library for the loader test. */
int TestAnswer(void) {
  return 42;
}
