// Defines one function that takes no arguments and returns 0.
int quorvel_placeholder_hosting() { return 0; }
