// Gives this library a trivial function that just returns 0.
int quorvel_placeholder_settingsdb() { return 0; }
