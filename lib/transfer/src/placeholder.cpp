// Returns a constant 0 and touches no state, so calls have no side effects.
int quorvel_placeholder_transfer() { return 0; }
