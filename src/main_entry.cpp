// The process entry's logic lives in the shell library so tests can run it against the platform double.
