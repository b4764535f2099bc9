var lang = "de";
