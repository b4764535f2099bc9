// Does no work: takes nothing, touches no state and returns zero.
int quorvel_placeholder_core() { return 0; }
