// A lone function with no state or side effects; it returns 0.
int quorvel_placeholder_platform() { return 0; }
