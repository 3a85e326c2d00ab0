' A syntax error, which Wine's VBScript reports without a description of its own.
x = 1 +
