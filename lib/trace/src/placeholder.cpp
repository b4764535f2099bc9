// Takes no input, keeps no state and simply returns 0.
int quorvel_placeholder_trace() { return 0; }
