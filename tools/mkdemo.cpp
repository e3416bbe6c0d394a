// Writes the demo directory of sample ROM images.
int main() { return 0; }
