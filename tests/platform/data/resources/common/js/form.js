var form = 1;
