program B;
var i: Integer; s: string;
begin
  s := '';
  for i := 1 to 100000 do s := s + 'x';
  Echo(Length(s));
end.
