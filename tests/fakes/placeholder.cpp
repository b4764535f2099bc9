// Defines a single function that returns zero and touches no state.
int quorvel_placeholder_fakes() { return 0; }
