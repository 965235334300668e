// The orvex command-line program.
int main() { return 0; }
